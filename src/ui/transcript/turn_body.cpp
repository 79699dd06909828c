#include "ui/transcript/turn_body.h"

#include "core/approvals/approval_grant.h"
#include "core/markdown/markdown_document.h"
#include "core/threads/agent_hub.h"
#include "core/workspace/threads_workspace.h"
#include "ui/markdown/markdown_view.h"
#include "ui/transcript/change_set_row.h"
#include "ui/transcript/needs_you_cards.h"
#include "ui/transcript/tool_group_view.h"
#include "ui/transcript/transcript_parts.h"
#include "ui/transcript/transcript_rows.h"

namespace vesk {

namespace {

void clear(Gtk::Box& box) {
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
}

ProseSize proseSize(const ThreadContext& context) { return {context.textSize.size, context.textSize.lineHeight}; }

}  // namespace

TurnBody::TurnBody(ThreadContext context, std::map<std::string, bool>& groupExpansion)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), context_(std::move(context)), groupExpansion_(groupExpansion) {
    transcript::installStyles();
    add_css_class("vesk-transcript");
    set_margin_top(14);
    set_margin_bottom(6);
    append(head_);
    append(blocks_);
    append(tail_);
}

ThreadActions TurnBody::actions() const {
    const ThreadFacts& facts = state_.facts;
    if (context_.workspace)
        if (const AgentThread* stored = context_.workspace->hub().thread(facts.id)) return {*stored, context_};
    AgentThread substitute;
    substitute.id = facts.id;
    substitute.kind = facts.kind;
    substitute.projectPath = facts.folder;
    substitute.provider = facts.provider;
    substitute.createdAt = substitute.updatedAt = now();
    return {substitute, context_};
}

void TurnBody::update(const TurnState& state) {
    if (!first_ && state == state_) return;
    TurnState previous = std::move(state_);
    state_ = state;
    bool headChanged = first_ || previous.turn.note != state.turn.note || previous.turn.prompt != state.turn.prompt ||
                       previous.turn.attachment != state.turn.attachment ||
                       previous.turn.startedAt != state.turn.startedAt || previous.facts != state.facts ||
                       previous.blocks.empty() != state.blocks.empty() || previous.isLast != state.isLast ||
                       previous.canChangeProject != state.canChangeProject;
    first_ = false;
    if (headChanged) rebuildHead();
    updateBlocks();
    rebuildTail();
}

void TurnBody::rebuildHead() {
    clear(head_);
    const AgentTurn& turn = state_.turn;
    if (turn.note) {
        ThreadsWorkspace* workspace = context_.workspace;
        std::string id = state_.facts.id;
        head_.append(*transcript_rows::routingNote(*turn.note, state_.canChangeProject && state_.isLast,
                                                   [workspace, id] { if (workspace) workspace->sendToAnotherProject(id); }));
    }
    if (!turn.prompt.empty()) head_.append(*transcript_rows::userNote(turn));
    if (!state_.blocks.empty()) head_.append(*transcript_rows::agentNameLine(state_.facts.provider));
}

Gtk::Widget* TurnBody::makeBlock(const ThreadBlock& block) {
    switch (block.kind()) {
    case ThreadBlock::Kind::message: {
        ThreadContext context = context_;
        return Gtk::make_managed<MarkdownContent>(proseSize(context_),
                                                  [context](const std::string& address) { return context.open(address); });
    }
    case ThreadBlock::Kind::tools: {
        std::optional<std::string> folder;
        if (state_.facts.kind == AgentThread::Kind::project) folder = state_.facts.folder;
        StepReach reach{.access = state_.turn.access};
        if (context_.workspace) reach.home = context_.workspace->runtime().home().string();
        return Gtk::make_managed<ToolGroupView>(*block.tools(), folder, state_.facts.provider, 0,
                                                ToolGroupView::Actions{}, groupExpansion_, std::move(reach));
    }
    case ThreadBlock::Kind::changes:
        return changeSetMaker()(*block.changes(), state_.turn.id, state_.facts.id, context_);
    case ThreadBlock::Kind::notice: return transcript_rows::notice(block.note()->text, false);
    case ThreadBlock::Kind::problem: return transcript_rows::notice(block.note()->text, true);
    }
    return nullptr;
}

void TurnBody::refreshBlock(Gtk::Widget* widget, const ThreadBlock& block) {
    if (const AssistantMessage* message = block.message()) {
        std::string key = messageKey(state_.turn.id, message->id);
        // While a message streams, its text only grows at the end.
        TextGrowth growth = message->isStreaming ? TextGrowth::appended : TextGrowth::unknown;
        static_cast<MarkdownContent*>(widget)->setBlocks(
            MarkdownDocuments::shared().blocks(key, message->text, growth));
    } else if (const ToolGroup* group = block.tools()) {
        bool failureActions = state_.isLast && !state_.busy && state_.turn.status != AgentTurn::Status::running;
        ToolGroupView::Actions handlers;
        ThreadActions turnActions = actions();
        if (failureActions) {
            handlers.askToFix = [turnActions](const ToolCall& call) { turnActions.send(ToolGroupView::fixText(call)); };
            const ToolCall* failed = group->failedCall();
            if (failed && failed->kind == ToolCall::Kind::shell)
                handlers.retryStep = [turnActions](const ToolCall& call) { turnActions.send(ToolGroupView::retryText(call)); };
        }
        handlers.openPage = [turnActions](const std::string& address) { turnActions.showAgentTab(address); };
        static_cast<ToolGroupView*>(widget)->update(*group, group->isLive ? state_.eventToken : 0, handlers);
    }
}

void TurnBody::updateBlocks() {
    std::map<std::string, std::pair<ThreadBlock, Gtk::Widget*>> kept;
    Gtk::Widget* previous = nullptr;
    for (const auto& block : state_.blocks) {
        std::string id = block.id();
        auto found = shown_.find(id);
        Gtk::Widget* widget = nullptr;
        bool sameKind = found != shown_.end() && found->second.first.kind() == block.kind();
        bool refreshable = block.kind() == ThreadBlock::Kind::message || block.kind() == ThreadBlock::Kind::tools;
        if (sameKind && (found->second.first == block || refreshable)) {
            widget = found->second.second;
            shown_.erase(found);
        } else {
            widget = makeBlock(block);
            blocks_.append(*widget);
        }
        refreshBlock(widget, block);
        if (previous) blocks_.reorder_child_after(*widget, *previous);
        else blocks_.reorder_child_at_start(*widget);
        previous = widget;
        kept.emplace(id, std::make_pair(block, widget));
    }
    for (auto& [id, entry] : shown_) blocks_.remove(*entry.second);
    shown_ = std::move(kept);
    blocks_.set_visible(!state_.blocks.empty());
}

void TurnBody::rebuildTail() {
    clear(tail_);
    const AgentTurn& turn = state_.turn;
    auto request = TurnRequest::pending(turn, state_.isLast && !state_.busy);
    ThreadActions turnActions = actions();
    if (request) {
        if (!request->questions.empty()) {
            for (const auto& question : request->questions)
                tail_.append(*Gtk::make_managed<QuestionCard>(
                    question, [turnActions](const std::string& answer) { turnActions.send(answer); }));
        } else if (!request->denials.empty() || request->unnamedDenials > 0) {
            TurnRequest asked = *request;
            tail_.append(*Gtk::make_managed<ApprovalCard>(
                asked, state_.facts.provider, state_.facts.name, turnActions.approvalItems(asked),
                ApprovalCard::Actions{[turnActions, asked](const std::vector<std::string>& picked) {
                                          turnActions.allowOnce(asked, picked);
                                      },
                                      [turnActions, asked](const std::vector<std::string>& picked) {
                                          turnActions.alwaysAllow(asked, picked);
                                      },
                                      [turnActions, asked] { turnActions.deny(asked); }}));
        }
        return;
    }
    bool canRetry = state_.isLast && !state_.busy;
    ThreadContext context = context_;
    std::string threadID = state_.facts.id;
    if (Gtk::Widget* end = transcript_rows::endOfRun(turn, canRetry, [context, threadID] {
            if (!context.workspace) return;
            try {
                context.workspace->hub().retry(threadID);
            } catch (...) {
                context.report(std::current_exception());
            }
        }))
        tail_.append(*end);
}

Gtk::Widget* TurnBody::blockWidget(const std::string& id) const {
    auto found = shown_.find(id);
    return found == shown_.end() ? nullptr : found->second.second;
}

}  // namespace vesk

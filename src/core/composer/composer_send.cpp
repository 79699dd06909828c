/*
 * Carries a task out of the note and brings its draft back when the send fails or is undone.
 * send() picks one of four ways: a reply to the target thread, a commit of the preview, a new
 * route, or a hold while the agent is offline. Each way reads the request and context first, then
 * calls beginSend(), which records the task and clears the note. Router and held queue report
 * later, and threadStarted() or reopen() finishes the task. The record of sends, the awaited id
 * and the flag for a send that waits on a choice tie these steps together.
 */
#include "core/composer/composer_send.h"

#include <algorithm>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

using Destination = ComposerDestination;
using Presentation = ComposerPresentation;

// Fractions of a millisecond are cut off: 0.25 seconds gives 250.
std::chrono::milliseconds inMilliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<int>(seconds * 1000));
}

}  // namespace

ComposerSend::ComposerSend(Host& host, Note note, ComposerSendServices services)
    : host_(host), note_(note), services_(services), sends_(note.flight.undoableThreadID) {}

// A snapshot of the note, to be taken before beginSend() clears it. The draft keeps the text as
// typed, for reopening, while the trimmed text is the one the flight shows.
ComposerSendContext ComposerSend::sendContext() const {
    const std::string& text = note_.text.get();
    return ComposerSendContext{ComposerDraft{text, note_.destination.get(), note_.chips.get(), note_.now()},
                               note_.route.destinationProject(), note_.route.isPageQuestion(),
                               std::string(unicode::trimmed(text))};
}

void ComposerSend::send(bool openThread) {
    const ComposerRoute& route = note_.route;
    if (route.canSend() && host_.readingHoldsSend(openThread)) return;
    if (!route.canSend()) {
        // With an automatic destination, being offline or choosing from a list only means that a
        // project is lacking, so the picker opens and the choice made there sends. In other cases
        // nothing happens.
        if (note_.destination.get().kind == Destination::Kind::automatic &&
            (note_.isOffline.get() || route.isChoosingFromList())) {
            openPickerToSend();
        }
        return;
    }
    // Kept in the note because the thread may start much later; threadStarted() reads it and sets
    // it back.
    note_.opensThread.set(openThread);
    ProjectRouter& router = services_.router;
    // Sending again while the router asks for confirmation counts as allowing the edits. This
    // comes before the target thread and the destination, so neither is looked at.
    if (auto routed = std::get_if<ProjectRouter::Routed>(&router.state.get()); routed && routed->needsConfirmation) {
        allowEdits();
        return;
    }
    if (const AgentThread* thread = services_.actions.targetThread()) {
        // A copy, because sendFollowUp() still reads the thread after beginSend() has cleared the
        // note.
        AgentThread copy = *thread;
        sendFollowUp(copy);
        return;
    }
    const Destination chosen = note_.destination.get();
    if (chosen.kind == Destination::Kind::automatic) {
        commitOrWait();
        return;
    }
    if (chosen.kind == Destination::Kind::page) {
        startRoute(ProjectRouter::Destination::page());
        return;
    }
    auto found = route.project(chosen.projectID);
    if (!found) {
        // The chosen project is no longer known. Opening the picker this way does not set the
        // choice to send, unlike openPickerToSend().
        note_.pickerOpen.set(true);
        return;
    }
    if (services_.held.agentOffline(route.provider())) {
        holdForNetwork(host_.sendRequest(), *found);
        return;
    }
    const auto& list = note_.candidates.get();
    bool candidate = std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.id() == found->path; });
    // The preview can be committed only if it was made for the present text and chips and offers
    // the chosen project. If the commit does not dispatch, the task falls through to a new route
    // to that project.
    if (note_.preview.holds() && previewMatchesText() && candidate) {
        ComposerSendContext context = sendContext();
        auto request = host_.sendRequest();
        if (router.commit(request, *found) == ProjectRouter::CommitOutcome::dispatched) {
            beginSend(context, true);
            return;
        }
    }
    startRoute(ProjectRouter::Destination::toProject(*found));
}

void ComposerSend::commitOrWait() {
    // A preview of the present text is used as far as it got: a running one is waited for, a route
    // or an answer is committed, and a choice or a failure opens the picker. Changed text, or any
    // other state, starts a new preview below.
    if (previewMatchesText()) {
        const auto& state = services_.router.state.get();
        if (std::holds_alternative<ProjectRouter::Routing>(state)) return waitForRoute();
        if (std::holds_alternative<ProjectRouter::Routed>(state) || std::holds_alternative<ProjectRouter::Answer>(state)) {
            return commitPreview();
        }
        if (std::holds_alternative<ProjectRouter::Choice>(state) || std::holds_alternative<ProjectRouter::Failed>(state)) {
            openPickerToSend();
            return;
        }
    }
    // Stopping the timer keeps a scheduled preview from asking a second time beside the one
    // started here.
    note_.preview.stopTimer();
    note_.preview.forgetSettled();
    note_.preview.start(host_.sendRequest(), note_.chips.get());
    waitForRoute();
}

void ComposerSend::waitForRoute() {
    note_.waitingForRoute.set(true);
    // If the deadline passes, the picker opens instead. The flag is down by then, so a route that
    // arrives late finds no waiting send in routeShown() and does not send by itself.
    sendDeadline_.once(inMilliseconds(note_.timing.sendWait), [this] {
        if (!note_.waitingForRoute.get()) return;
        note_.waitingForRoute.set(false);
        openPickerToSend();
    });
}

void ComposerSend::stopWaiting() {
    note_.waitingForRoute.set(false);
    sendDeadline_.cancel();
}

void ComposerSend::openPickerToSend() {
    // ComposerRouting::choose() takes this flag and sends once the project is set.
    sendsOnChoice_ = true;
    note_.pickerOpen.set(true);
}

void ComposerSend::routeShown() {
    if (!note_.waitingForRoute.get()) return;
    // The wait ends before the pause below, so the deadline cannot open the picker while the route
    // is being shown.
    stopWaiting();
    const auto shown = std::chrono::milliseconds(static_cast<guint>(note_.timing.routeShownBeforeSend * 1000));
    main_loop::after(life_, shown, [this] {
        // The text may have been edited during the pause. Then nothing is sent and the note stays
        // as it is.
        if (previewMatchesText()) commitPreview();
    });
}

void ComposerSend::choiceShown() {
    if (!note_.waitingForRoute.get()) return;
    stopWaiting();
    // The picker is not opened here; the next project chosen through ComposerRouting::choose()
    // sends the task.
    sendsOnChoice_ = true;
}

void ComposerSend::routeDispatched(const std::string& threadID) {
    // Two kinds of send can be meant: one awaited since startRoute(), or a committed one that is
    // the last send and has no thread yet. With neither, the dispatch is ignored.
    if (sends_.awaiting() || (sends_.last.get() && !sends_.last.get()->threadID)) threadStarted(threadID, std::nullopt);
}

void ComposerSend::routeFailed(const std::string& message) {
    // A send waiting for a route still has its text in the note, so the picker is enough. An
    // awaited send, handled below, has already cleared the note and needs its draft back.
    if (note_.waitingForRoute.get()) {
        stopWaiting();
        openPickerToSend();
    }
    if (const auto* pending = sends_.awaiting() ? sends_.find(*sends_.awaiting()) : nullptr) {
        // Copied because reopen() makes the record forget the task that pending points to.
        ComposerSentTask sent = pending->sent;
        sends_.stopAwaiting();
        sends_.endUndo();
        reopen(sent, message);
    }
}

void ComposerSend::commitPreview() {
    auto request = host_.sendRequest();
    ComposerSendContext context = sendContext();
    // No project is passed, so the router's own result is committed. If it needs confirmation, the
    // note keeps its text and only asks for focus, and the next send() gives the answer.
    switch (services_.router.commit(request, std::nullopt)) {
        case ProjectRouter::CommitOutcome::dispatched:
            beginSend(context, true);
            break;
        case ProjectRouter::CommitOutcome::needsConfirmation:
            note_.focusRequest.set(note_.focusRequest.get() + 1);
            break;
        case ProjectRouter::CommitOutcome::notCommitted:
            openPickerToSend();
            break;
    }
}

void ComposerSend::startRoute(const ProjectRouter::Destination& to) {
    // The request is built before beginSend(), which empties the note it is made from.
    auto request = host_.sendRequest();
    ComposerSendContext context = sendContext();
    ComposerSentTask sent = beginSend(context, true);
    // Awaited before the router starts, so that a dispatch or failure reported during start()
    // already finds its send.
    sends_.await(sent.id);
    ProjectRouter::Pending pending;
    pending.request = request;
    pending.destination = to;
    services_.router.start(std::move(pending));
}

void ComposerSend::allowEdits() { answerConfirmation(&ProjectRouter::allowEdits); }

void ComposerSend::continueReadOnly() { answerConfirmation(&ProjectRouter::continueReadOnly); }

// Does nothing unless a route is shown. The context is read before the answer, and the state is
// read anew after it, because the note may be cleared only if the answer led to a dispatch.
void ComposerSend::answerConfirmation(void (ProjectRouter::*answer)()) {
    ProjectRouter& router = services_.router;
    if (!std::holds_alternative<ProjectRouter::Routed>(router.state.get())) return;
    ComposerSendContext context = sendContext();
    (router.*answer)();
    if (std::holds_alternative<ProjectRouter::Dispatched>(router.state.get())) beginSend(context, true);
}

void ComposerSend::answerWithoutProject() {
    ProjectRouter& router = services_.router;
    ComposerSendContext context = sendContext();
    if (router.pending() && router.acceptsChoice()) {
        router.dispatch(std::nullopt, AgentAccess::readOnly, ProjectRouter::pageRouting(), std::nullopt);
    }
    if (std::holds_alternative<ProjectRouter::Dispatched>(router.state.get())) beginSend(context, true);
}

std::string ComposerSend::answerWithoutProjectTitle() const {
    const auto& pending = services_.router.pending();
    if (pending && pending->page && !pending->page->url.empty()) return "Answer about this page";
    return "Answer without a project";
}

// Call it only with a context already taken, and with the request built if one is needed: it ends
// by clearing the note. The returned task holds the draft, from which reopen() can restore the
// note.
ComposerSentTask ComposerSend::beginSend(const ComposerSendContext& context, bool undoable) {
    std::string name = context.project ? context.project->name : context.isPageQuestion ? "This page" : "";
    Presentation shown = note_.presentation.get();
    ComposerSentTask sent{newUUID(), context.draft, note_.drafts.currentKey(), shown, note_.now(), std::nullopt, name};
    sendsOnChoice_ = false;
    SendFlightCenter& flight = note_.flight;
    // The frame is read while the note still has its shape, since the flight starts from it after
    // the note is cleared.
    NoteFrame frame = shown == Presentation::docked      ? flight.dockedNoteFrame()
                      : shown == Presentation::startPage ? flight.heroNoteFrame
                                                         : flight.noteFrame;
    sends_.add(SentTasks::Pending{sent, context, frame}, undoable, inMilliseconds(note_.timing.undoWindow),
               [this] { host_.undoWindowEnded(); });
    if (!context.isPageQuestion)
        services_.access.remember(context.project ? std::optional(context.project->path) : std::nullopt);
    host_.clearAfterSend();
    return sent;
}

void ComposerSend::sendFollowUp(const AgentThread& thread) {
    auto request = host_.sendRequest();
    AgentTurnOptions options;
    options.access = services_.access.consented();
    options.allowWebsiteInteraction = services_.allowWebsiteInteraction.get();
    options.images = request.images;
    // A reply has no undo window.
    ComposerSentTask sent = beginSend(sendContext(), false);
    std::string threadID = thread.id;
    bool pageThread = thread.kind == AgentThread::Kind::page;
    // Holds a bare pointer to this object, so both callers below wrap it in the lifetime guard.
    auto deliver = [this, request, options, sent, threadID](AgentTurnOptions turn) {
        // The reading's block is joined after the context the turn already has, so neither
        // replaces the other.
        if (request.reading) {
            turn.context = composer_chips::joinedContext({turn.context, request.reading->block});
            turn.reading = request.reading;
        }
        try {
            services_.hub.send(request.text, threadID, turn);
            threadStarted(threadID, sent.id);
        } catch (const std::exception& failure) {
            reopen(sent, std::string(failure.what()));
        }
    };
    if (!request.loadPage) {
        AgentTurnOptions turn = options;
        if (!request.extraContext.empty()) {
            turn.context = request.extraContext;
            turn.contextLabel = request.contextLabel;
        }
        // Posted rather than called, so delivery happens on a later turn of the main loop.
        main_loop::post(life_.guard([deliver, turn] { deliver(turn); }));
        return;
    }
    request.loadPage(life_.guard([this, deliver, options, request, pageThread](std::optional<PageContext> loaded) {
        // The page must pass the input filter before it becomes context. When it is not let
        // through, the reply is still sent, with the extra context alone if there is some.
        AgentTurnOptions turn = options;
        auto allowed = services_.inputFilter.page(loaded, ModelInputSite::taskContext);
        if (allowed) {
            turn.context = composer_chips::joinedContext({ModelInputFilter::block(*allowed), request.extraContext});
            turn.contextLabel = request.contextLabel;
            // Only a reply in a page thread records which page it refers to.
            if (pageThread) turn.page = PageReference{allowed->url, allowed->title};
        } else if (!request.extraContext.empty()) {
            turn.context = request.extraContext;
            turn.contextLabel = request.contextLabel;
        }
        deliver(turn);
    }));
}

void ComposerSend::threadStarted(const std::string& threadID, const std::optional<std::string>& sentID) {
    // The caller's id comes first, then the awaited send, then the last one. For example, a
    // preview committed by commitPreview() is never awaited, so its dispatch is matched through
    // the last send.
    std::optional<std::string> id = sentID ? sentID : sends_.awaiting();
    if (!id && sends_.last.get()) id = sends_.last.get()->id;
    AgentHub& hub = services_.hub;
    ComposerActions& actions = services_.actions;
    // A copy: the tray's refresh can change the hub's thread list.
    const AgentThread* stored = hub.thread(threadID);
    std::optional<AgentThread> thread = stored ? std::optional(*stored) : std::nullopt;
    if (id) {
        // Without a matching send there is no flight or announcement, but the thread is still
        // recorded and shown below.
        if (auto taken = sends_.take(*id)) {
            SentTasks::Pending pending = *taken;
            std::string name = pending.context.project ? pending.context.project->name
                               : !thread               ? "This page"
                                                       : actions.destinationName(*thread);
            // Refreshed first, so the row is looked up in the current list; a thread without a row
            // uses 3.
            note_.tray->refresh();
            int row = note_.tray->rowIndex(threadID).value_or(3);
            std::string key = pending.context.project ? pending.context.project->path : !thread ? "page" : thread->projectPath;
            bool acknowledge = pending.sent.presentation == Presentation::startPage || pending.context.isPageQuestion ||
                               (thread && thread->kind == AgentThread::Kind::page);
            SendFlightCenter::Launch launch{pending.context.text,
                                            name,
                                            key,
                                            pending.sent.presentation == Presentation::docked,
                                            false,
                                            note_.reduceMotion(),
                                            note_.now(),
                                            pending.frame,
                                            acknowledge,
                                            row};
            // A project's flight carries the seal its rows and card show.
            if (pending.context.project || (thread && thread->kind == AgentThread::Kind::project)) {
                const SealBook& seals = actions.projectSeals();
                launch.pigment = seals.pigment(key);
                launch.monogram = seals.monogram(name);
            }
            note_.flight.launch(launch);
            host_.announce("Sent to " + name);
        }
    }
    // Only now, because the awaited id was needed above to find the task.
    sends_.stopAwaiting();
    sends_.started(threadID, sentID);
    // A page thread is shown even when the send did not ask to open it.
    if (note_.opensThread.get() || (thread && thread->kind == AgentThread::Kind::page)) {
        hub.selectedThreadID.set(threadID);
        actions.revealThreadsPanel();
    }
    // Both are reset so that the next task neither opens its thread nor becomes a reply by
    // leftover state.
    note_.opensThread.set(false);
    if (services_.targetThreadID.get()) services_.targetThreadID.set(std::nullopt);
}

void ComposerSend::reopen(const ComposerSentTask& sent, const std::optional<std::string>& message) {
    sends_.forget(sent.id);
    note_.flight.returnToNote(sent.presentation == Presentation::docked, note_.reduceMotion());
    host_.reopenNote(sent, message);
}

// Returns whether there was a send to undo, not whether undoing succeeded. Before a thread exists
// the draft returns at once; afterwards the hub must withdraw the thread first.
bool ComposerSend::undoSend() {
    if (!sends_.last.get()) return false;
    // A copy, since ending the undo window can empty the published value.
    ComposerSentTask sent = *sends_.last.get();
    sends_.endUndo();
    sends_.forget(sent.id);
    if (!sent.threadID) {
        // The router or the held queue is stopped only if it is working on this very send, so
        // undoing one task does not cancel another.
        if (sends_.awaiting() == sent.id) {
            if (auto heldOne = services_.held.taskOf(sent.id)) {
                services_.held.release(*heldOne, false);
            } else {
                services_.router.cancel();
            }
            sends_.stopAwaiting();
        }
        reopen(sent, std::nullopt);
        return true;
    }
    services_.hub.withdraw(*sent.threadID, std::chrono::seconds(15),
                           life_.guard([this, sent](std::optional<std::string> error) {
                               // If withdrawing fails, the error is published and the note is left
                               // alone, as the task is still in its thread.
                               if (error) {
                                   services_.error.set(*error);
                               } else {
                                   reopen(sent, std::nullopt);
                               }
                           }));
    return true;
}

// Held while offline.

void ComposerSend::holdForNetwork(const ProjectRouter::Request& request, const AgentProject& target) {
    // The caller passes a finished request because the note is cleared here, before the queue has
    // accepted the task. If the queue refuses, the steps below take the send back.
    ComposerSentTask sent = beginSend(sendContext(), true);
    sends_.await(sent.id);
    if (auto problem = services_.held.hold(request, target, sent)) {
        // The draft comes back with the reason.
        sends_.stopAwaiting();
        sends_.endUndo();
        reopen(sent, *problem);
    }
}

void ComposerSend::heldFailed(const ComposerSentTask& sent, const std::string& message) {
    // The id is given because a different send may be the awaited one by the time a held task
    // fails.
    sends_.stopAwaiting(sent.id);
    reopen(sent, message);
}

void ComposerSend::heldReleased(const ComposerSentTask& sent, bool reopening) {
    sends_.stopAwaiting(sent.id);
    sends_.endUndo(sent.id);
    // The send is forgotten in either case; the draft returns only when asked for.
    sends_.forget(sent.id);
    if (reopening) reopen(sent, std::nullopt);
}

void ComposerSend::shutdown() {
    sends_.clear();
    sendDeadline_.cancel();
}

}  // namespace vesk

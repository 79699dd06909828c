#include "core/passwords/tab_passwords.h"

#include <algorithm>
#include <type_traits>

#include "core/base/identifiers.h"
#include "core/passwords/registrable_domain.h"

namespace vesk {

TabPasswords::TabPasswords(PasswordTab& tab, PasswordManager& manager, AddressBook& addresses)
    : tab_(tab), manager_(manager), addresses_(addresses) {}

TabPasswords::~TabPasswords() {
    life_.end();
    releaseFieldFrame();
}

bool TabPasswords::sameSite(const std::string& a, const std::string& b) const {
    auto domain = RegistrableDomain::of(a);
    return domain && domain == RegistrableDomain::of(b);
}

void TabPasswords::received(const PasswordMessage& message) {
    if (tab_.isDrivenByAgent()) return;
    if (message.isMainFrame && message.origin) pageOrigin_ = message.origin;
    std::visit(
        [&](const auto& report) {
            using Report = std::decay_t<decltype(report)>;
            if constexpr (std::is_same_v<Report, PasswordMessage::Submitted>) {
                submitted(message, report);
            } else if constexpr (std::is_same_v<Report, PasswordMessage::AddressSubmitted>) {
                addressSubmitted(message, report);
            } else if constexpr (std::is_same_v<Report, PasswordMessage::Identifier>) {
                if (message.origin) identifier_ = Identifier{*message.origin, report.username, clock()};
            } else if constexpr (std::is_same_v<Report, PasswordMessage::Ready>) {
                ready(message, report);
            } else if constexpr (std::is_same_v<Report, PasswordMessage::FormGone>) {
                if (pending_ && pending_->document == message.document) evaluate();
            } else if constexpr (std::is_same_v<Report, PasswordMessage::Focus>) {
                focus(message, report);
            } else if constexpr (std::is_same_v<Report, PasswordMessage::FrameFocus>) {
                frameRect_ = report.rect;
            } else if constexpr (std::is_same_v<Report, PasswordMessage::Blur> ||
                                 std::is_same_v<Report, PasswordMessage::Moved>) {
                focusSerial_.invalidate();
                releaseFieldFrame();
                hideAutofill();
            }
            // A fill's outcome goes to the web side, which asked for it.
        },
        message.kind);
}

void TabPasswords::submitted(const PasswordMessage& message, const PasswordMessage::Submitted& report) {
    if (tab_.isPrivate() || !message.origin) return;
    std::string username = report.username;
    Date at = clock();
    if (username.empty() && identifier_ && at - identifier_->at < identifierLifetime &&
        (identifier_->origin.host == message.origin->host || sameSite(message.origin->host, identifier_->origin.host))) {
        username = identifier_->username;
    }
    pending_ = PasswordSubmission{*message.origin, username, report.password, message.isMainFrame, message.document, at};
    auto alive = life_.watch();
    pendingExpiry_.once(pendingLifetime, [this, alive, at] {
        if (!alive.isOver() && pending_ && pending_->at == at) pending_.reset();
    });
}

void TabPasswords::ready(const PasswordMessage& message, const PasswordMessage::Ready& report) {
    if (!pending_ || pending_->document == message.document) return;
    if (clock() - pending_->at >= pendingLifetime) {
        pending_.reset();
        return;
    }
    bool counts = message.isMainFrame || (!pending_->isMainFrame && message.origin == pending_->origin);
    if (!counts) return;
    if (message.origin == pending_->origin && report.hasPassword) {
        pending_.reset();  // the sign-in form is back: the sign-in failed
        return;
    }
    evaluate();
}

void TabPasswords::focus(const PasswordMessage& message, const PasswordMessage::Focus& report) {
    if (!message.origin) {
        hideAutofill();
        return;
    }
    std::uint64_t serial = focusSerial_.next();
    Rect anchor = report.rect;
    if (!message.isMainFrame) {
        if (frameRect_) {
            Rect moved = report.rect.offsetBy(frameRect_->x, frameRect_->y);
            double left = std::max(moved.x, frameRect_->x), top = std::max(moved.y, frameRect_->y);
            double right = std::min(moved.maxX(), frameRect_->maxX()), bottom = std::min(moved.maxY(), frameRect_->maxY());
            anchor = right > left && bottom > top ? Rect{left, top, right - left, bottom - top} : *frameRect_;
        } else {
            anchor = Rect{};
        }
    }
    AutofillMenu::Field field{report.token,
                              report.role,
                              *message.origin,
                              report.hasPassword,
                              message.isMainFrame,
                              message.document,
                              !message.isMainFrame && pageOrigin_ != message.origin};
    if (report.role == PasswordFieldRole::newPassword) return offerStrongPassword(message, field, anchor, report.rules);
    if (report.role == PasswordFieldRole::address) return offerAddresses(message, std::move(field), anchor);
    std::shared_ptr<PasswordFrame> frame = message.frame;
    manager_.accounts(*message.origin, life_.guard([this, serial, field, anchor,
                                                    frame](std::vector<AutofillAccount> accounts) {
        if (!focusSerial_.isCurrent(serial)) {
            if (frame) frame->reply(nullptr);
            return;
        }
        if (identifier_) {
            auto named = std::find_if(accounts.begin(), accounts.end(),
                                      [&](const AutofillAccount& account) { return account.login.username == identifier_->username; });
            if (named != accounts.end()) std::rotate(accounts.begin(), named, named + 1);
        }
        if (accounts.empty()) {
            if (frame) frame->reply(nullptr);
            hideAutofill();
            return;
        }
        releaseFieldFrame();
        fieldFrame_ = frame;
        showAutofill(AutofillMenu{std::move(accounts), field, anchor});
    }));
}

void TabPasswords::offerStrongPassword(const PasswordMessage& message, AutofillMenu::Field field, Rect anchor,
                                       const PasswordRules& rules) {
    auto password = password_generator::strong(rules);
    if (!password) {
        if (message.frame) message.frame->reply(nullptr);
        hideAutofill();
        return;
    }
    releaseFieldFrame();
    fieldFrame_ = message.frame;
    AutofillMenu menu{{}, std::move(field), anchor, std::move(password)};
    showAutofill(std::move(menu));
}

void TabPasswords::evaluate() {
    if (!pending_) return;
    PasswordSubmission submission = std::move(*pending_);
    pending_.reset();
    pendingExpiry_.cancel();
    if (tab_.isPrivate()) return;
    auto alive = life_.watch();
    manager_.offer(submission, [this, alive](std::optional<PasswordOffer> made) {
        if (!alive.isOver() && made && !tab_.isPrivate()) present(std::move(*made));
    });
}

void TabPasswords::present(PasswordOffer next) {
    std::string id = next.id;
    offer.set(std::move(next));
    auto alive = life_.watch();
    offerExpiry_.once(offerLifetime, [this, alive, id] {
        if (!alive.isOver() && offer.get() && offer.get()->id == id) offer.set(std::nullopt);
    });
}

void TabPasswords::dismissOffer() {
    offerExpiry_.cancel();
    offer.set(std::nullopt);
}

void TabPasswords::mainFrameCommitted(const std::optional<std::string>& url) {
    focusSerial_.invalidate();
    frameRect_.reset();
    pageOrigin_ = url ? LoginOrigin::fromURL(*url) : std::nullopt;
    releaseFieldFrame();
    hideAutofill();
    if (addressOffer.get() && !(url && sameSiteOrHost(*url, addressOffer.get()->site))) {
        addressOfferExpiry_.cancel();
        addressOffer.set(std::nullopt);
    }
    if (!offer.get() || !url) return;
    auto origin = LoginOrigin::fromURL(*url);
    if (!origin || origin->host == offer.get()->origin.host) return;
    if (!sameSite(origin->host, offer.get()->origin.host)) dismissOffer();
}

void TabPasswords::answer(Choice choice) {
    if (!offer.get()) return;
    PasswordOffer shown = *offer.get();
    switch (choice) {
        case Choice::save: {
            if (!shown.origin.isSecure() && !shown.confirmingInsecure) {
                shown.confirmingInsecure = true;
                offer.set(std::move(shown));  // asks again; the expiry keeps running
                return;
            }
            dismissOffer();
            std::string site = shown.origin.hostLabel();
            manager_.save(shown, life_.guard([this, site](Outcome<CredentialSaveResult> saved) {
                if (saved.ok()) {
                    tab_.postNotice("Password saved. Vesk offers it when you sign in to " + site + ".");
                } else {
                    tab_.postNotice("The password was not saved. " + saved.error);
                }
            }));
            return;
        }
        case Choice::never:
            manager_.neverSave(shown.origin.host);
            dismissOffer();
            return;
        case Choice::notNow:
            dismissOffer();
            return;
    }
}

void TabPasswords::showAutofill(AutofillMenu menu) {
    autofill.set(menu);
    if (presenter && tab_.hasPage()) presenter->show(menu, *this);
}

void TabPasswords::hideAutofill() {
    if (autofill.get()) autofill.set(std::nullopt);
    if (presenter) presenter->hide();
}

void TabPasswords::releaseFieldFrame() {
    if (fieldFrame_) fieldFrame_->reply(nullptr);
    fieldFrame_.reset();
}

void TabPasswords::choose(const AutofillAccount& chosen, std::function<void(bool)> done) {
    AutofillAccount account = chosen;  // the list it may come from closes below
    if (!done) done = [](bool) {};
    const auto& shown = autofill.get();
    if (!shown || std::find(shown->accounts.begin(), shown->accounts.end(), account) == shown->accounts.end() || !tab_.hasPage()) {
        return done(false);
    }
    AutofillMenu::Field field = shown->field;
    std::shared_ptr<PasswordFrame> frame = fieldFrame_;
    fieldFrame_.reset();  // the fill answers it
    hideAutofill();
    auto alive = life_.watch();
    auto filled = [this, alive, done, field, username = account.login.username](bool ok, bool usernameOnly) {
        if (alive.isOver()) return done(false);
        if (ok) {
            if (usernameOnly) identifier_ = Identifier{field.origin, username, clock()};
            tab_.focusPage();
        }
        done(ok);
    };
    if (field.role == PasswordFieldRole::username && !field.hasPassword) {
        tab_.fill(PasswordFill{field.token, field.origin, account.login.username, std::nullopt}, frame,
                  [filled](bool ok) { filled(ok, true); });
        return;
    }
    manager_.password(account.login, "fill your password for " + field.origin.hostLabel(),
                      [this, alive, frame, field, account, filled, done](Outcome<std::string> read) {
                          if (alive.isOver()) return done(false);
                          if (!read.ok()) {
                              if (frame) frame->reply(nullptr);
                              if (!read.error.empty()) tab_.postNotice("The password was not filled. " + read.error);
                              return done(false);
                          }
                          tab_.fill(PasswordFill{field.token, field.origin, account.login.username, *read.value}, frame,
                                    [filled](bool ok) { filled(ok, false); });
                      });
}

}  // namespace vesk

namespace vesk {

void TabPasswords::useStrongPassword(std::function<void(bool)> done) {
    if (!done) done = [](bool) {};
    const auto& shown = autofill.get();
    if (!shown || !shown->strongPassword || !tab_.hasPage()) return done(false);
    fillShown(PasswordFill{shown->field.token, shown->field.origin, "", *shown->strongPassword, true}, std::move(done));
}

void TabPasswords::fillShown(PasswordFill fill, std::function<void(bool)> done) {
    std::shared_ptr<PasswordFrame> frame = fieldFrame_;
    fieldFrame_.reset();  // the fill answers it
    hideAutofill();
    auto alive = life_.watch();
    tab_.fill(fill, frame, [this, alive, done](bool ok) {
        if (!alive.isOver() && ok) tab_.focusPage();
        done(ok && !alive.isOver());
    });
}

void TabPasswords::offerAddresses(const PasswordMessage& message, AutofillMenu::Field field, Rect anchor) {
    std::shared_ptr<PasswordFrame> frame = message.frame;
    // A private window is offered nothing it could leave a trace of.
    if (tab_.isPrivate()) {
        if (frame) frame->reply(nullptr);
        return hideAutofill();
    }
    std::uint64_t serial = focusSerial_.current();
    auto show = [this, serial, field, anchor, frame] {
        if (!focusSerial_.isCurrent(serial) || addresses_.addresses.get().empty()) {
            if (frame) frame->reply(nullptr);
            if (focusSerial_.isCurrent(serial)) hideAutofill();
            return;
        }
        releaseFieldFrame();
        fieldFrame_ = frame;
        AutofillMenu menu{{}, field, anchor};
        menu.addresses = addresses_.addresses.get();
        showAutofill(std::move(menu));
    };
    if (addresses_.loaded()) return show();
    addresses_.reload(life_.guard(show));
}

void TabPasswords::chooseAddress(const SavedAddress& chosen, std::function<void(bool)> done) {
    SavedAddress address = chosen;  // the list it may come from closes below
    if (!done) done = [](bool) {};
    const auto& shown = autofill.get();
    if (!shown || std::find(shown->addresses.begin(), shown->addresses.end(), address) == shown->addresses.end() ||
        !tab_.hasPage() || tab_.isPrivate()) {
        return done(false);
    }
    PasswordFill fill{shown->field.token, shown->field.origin, "", std::nullopt};
    fill.address = std::move(address);
    fillShown(std::move(fill), std::move(done));
}

void TabPasswords::addressSubmitted(const PasswordMessage& message, const PasswordMessage::AddressSubmitted& report) {
    if (tab_.isPrivate() || !message.origin) return;
    std::string site = message.origin->host;
    auto decide = [this, site, address = report.address] {
        if (tab_.isPrivate() || addresses_.holding(address)) return;
        std::string id = newUUID();
        addressOffer.set(AddressOffer{id, address, site});
        addressOfferExpiry_.once(offerLifetime, life_.guard([this, id] {
            if (addressOffer.get() && addressOffer.get()->id == id) addressOffer.set(std::nullopt);
        }));
    };
    if (addresses_.loaded()) return decide();
    addresses_.reload(life_.guard(decide));
}

void TabPasswords::answerAddress(Choice choice) {
    if (!addressOffer.get()) return;
    SavedAddress address = addressOffer.get()->address;
    addressOfferExpiry_.cancel();
    addressOffer.set(std::nullopt);
    if (choice != Choice::save || tab_.isPrivate()) return;
    addresses_.save(std::move(address), life_.guard([this](Outcome<SavedAddress> saved) {
        if (saved.ok()) {
            tab_.postNotice("Address saved. Vesk offers it when you fill in an address form.");
        } else {
            tab_.postNotice("The address was not saved. " + saved.error);
        }
    }));
}

bool TabPasswords::sameSiteOrHost(const std::string& url, const std::string& host) const {
    auto origin = LoginOrigin::fromURL(url);
    return origin && (origin->host == host || sameSite(origin->host, host));
}

}  // namespace vesk

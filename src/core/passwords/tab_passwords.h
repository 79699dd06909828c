#pragma once
// The password flow of one page tab: decides when a submitted login signed the user in and offers
// to save it, answers the offer, lists saved accounts beside a focused login field and fills one.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/async.h"
#include "core/base/dates.h"
#include "core/base/geometry.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/passwords/address_book.h"
#include "core/passwords/password_manager.h"
#include "core/passwords/password_message.h"

namespace vesk {

struct AutofillMenu {
    struct Field {
        std::string token;
        PasswordFieldRole role = PasswordFieldRole::username;
        LoginOrigin origin;
        bool hasPassword = false;
        bool isMainFrame = true;
        std::string document;
        // In a frame of another origin than the page's: the list names the frame's site.
        bool otherOrigin = false;
        bool operator==(const Field&) const = default;
    };
    std::vector<AutofillAccount> accounts;
    Field field;
    Rect anchor;  // in the top document's viewport, CSS pixels
    // For a new password field: a strong password to fill it with, in place of the accounts.
    std::optional<std::string> strongPassword;
    // For an address field: the saved addresses, in place of the accounts.
    std::vector<SavedAddress> addresses;
    bool operator==(const AutofillMenu&) const = default;
};

// What is written into a field: the user name, and the password unless it is a user-name step. A new
// password goes into the form's new password fields (a sign-up form's password and its repeat).
struct PasswordFill {
    std::string token;
    LoginOrigin origin;
    std::string username;
    std::optional<std::string> password;
    bool newPassword = false;
    // Goes into the form's address fields, each its part, in place of a login.
    std::optional<SavedAddress> address;
};

// "Save this address for filling forms?" after an address form was sent.
struct AddressOffer {
    std::string id;  // new for each offer
    SavedAddress address;
    std::string site;  // the host of the page that sent it; the offer goes when the tab leaves its site
    bool operator==(const AddressOffer& other) const { return id == other.id; }
};

// What the flow needs of its tab; the web layer implements it.
class PasswordTab {
public:
    virtual ~PasswordTab() = default;
    virtual bool isPrivate() const = 0;
    virtual bool isDrivenByAgent() const = 0;
    virtual bool hasPage() const = 0;
    virtual void postNotice(const std::string& message) = 0;
    // Fills the frame (none for the main frame); answers whether the page was filled.
    virtual void fill(const PasswordFill& fill, std::shared_ptr<PasswordFrame> frame, std::function<void(bool)> done) = 0;
    // Gives the page the keyboard focus again.
    virtual void focusPage() = 0;
};

class TabPasswords;
class AutofillPresenting {
public:
    virtual ~AutofillPresenting() = default;
    virtual void show(const AutofillMenu& menu, TabPasswords& passwords) = 0;
    virtual void hide() = 0;
};

class TabPasswords {
public:
    enum class Choice { save, never, notNow };

    static constexpr std::chrono::seconds pendingLifetime{90};
    static constexpr std::chrono::seconds offerLifetime{600};
    static constexpr std::chrono::seconds identifierLifetime{600};

    // `tab` outlives the flow (the tab owns it).
    TabPasswords(PasswordTab& tab, PasswordManager& manager, AddressBook& addresses);
    ~TabPasswords();
    TabPasswords(const TabPasswords&) = delete;
    TabPasswords& operator=(const TabPasswords&) = delete;

    Published<std::optional<PasswordOffer>> offer;
    Published<std::optional<AddressOffer>> addressOffer;
    Published<std::optional<AutofillMenu>> autofill;
    std::unique_ptr<AutofillPresenting> presenter;
    // The clock the flow reads; tests replace it.
    std::function<Date()> clock = [] { return now(); };

    void received(const PasswordMessage& message);
    void answer(Choice choice);
    // Answers true when the page was filled.
    void choose(const AutofillAccount& account, std::function<void(bool)> done = {});
    // Fills the new password fields with the menu's strong password; answers true when the page was filled.
    void useStrongPassword(std::function<void(bool)> done = {});
    // Fills the form's address fields with a listed address; answers true when the page was filled.
    void chooseAddress(const SavedAddress& address, std::function<void(bool)> done = {});
    // Saves the offered address (`save`) or lets it go (anything else).
    void answerAddress(Choice choice);
    void hideAutofill();
    void mainFrameCommitted(const std::optional<std::string>& url);

private:
    struct Identifier {
        LoginOrigin origin;
        std::string username;
        Date at;
    };
    void submitted(const PasswordMessage& message, const PasswordMessage::Submitted& report);
    void ready(const PasswordMessage& message, const PasswordMessage::Ready& report);
    void focus(const PasswordMessage& message, const PasswordMessage::Focus& report);
    void evaluate();
    void present(PasswordOffer next);
    void dismissOffer();
    void showAutofill(AutofillMenu menu);
    void offerStrongPassword(const PasswordMessage& message, AutofillMenu::Field field, Rect anchor,
                             const PasswordRules& rules);
    void offerAddresses(const PasswordMessage& message, AutofillMenu::Field field, Rect anchor);
    void addressSubmitted(const PasswordMessage& message, const PasswordMessage::AddressSubmitted& report);
    // Fills the shown menu's field in its frame; answers whether the page was filled.
    void fillShown(PasswordFill fill, std::function<void(bool)> done);
    void releaseFieldFrame();
    bool sameSite(const std::string& a, const std::string& b) const;
    bool sameSiteOrHost(const std::string& url, const std::string& host) const;

    PasswordTab& tab_;
    PasswordManager& manager_;
    AddressBook& addresses_;
    std::optional<PasswordSubmission> pending_;
    std::optional<Identifier> identifier_;
    std::optional<Rect> frameRect_;
    std::optional<LoginOrigin> pageOrigin_;
    std::shared_ptr<PasswordFrame> fieldFrame_;
    Generation focusSerial_;
    OwnedTimer pendingExpiry_;
    OwnedTimer offerExpiry_;
    OwnedTimer addressOfferExpiry_;
    Lifetime life_;
};

}  // namespace vesk

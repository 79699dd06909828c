#pragma once
// One report of the password page script, as the browser reads it. The frame that posted it is
// reached through `frame`: a pending reply the browser may answer later (with a fill) or drop.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/base/geometry.h"
#include "core/base/json.h"
#include "core/passwords/credential_store.h"
#include "core/passwords/password_generator.h"
#include "core/passwords/saved_address.h"

namespace vesk {

// The answer channel of a frame's pending focus report. Answering twice does nothing.
class PasswordFrame {
public:
    virtual ~PasswordFrame() = default;
    virtual void reply(const Json& value) = 0;
};

// A new password field is one marked "new-password", or one of a sign-up form's two password fields.
// An address field is one of a form without password fields that asks for an address or contact.
enum class PasswordFieldRole { username, password, newPassword, address };

struct PasswordMessage {
    struct Submitted {
        std::string username;
        std::string password;
    };
    struct Identifier {
        std::string username;
    };
    struct Ready {
        bool hasPassword = false;
    };
    struct Focus {
        std::string token;
        PasswordFieldRole role = PasswordFieldRole::username;
        Rect rect;
        bool hasPassword = false;
        PasswordRules rules;  // of a new password field
    };
    struct FrameFocus {
        Rect rect;
    };
    // An address form was sent with these fields filled.
    struct AddressSubmitted {
        SavedAddress address;
    };
    struct FormGone {};
    struct Blur {};
    struct Moved {};
    // The outcome of a fill the browser asked of this frame.
    struct Filled {
        bool filled = false;
    };
    using Kind =
        std::variant<Submitted, Identifier, Ready, Focus, FrameFocus, FormGone, Blur, Moved, Filled, AddressSubmitted>;

    Kind kind;
    std::optional<LoginOrigin> origin;
    bool isMainFrame = true;
    std::string document;
    std::shared_ptr<PasswordFrame> frame;

    // The kind of a message body; nothing for anything the script does not send or beyond the limits.
    static std::optional<Kind> kindFrom(const Json& body);
    // The origin a frame reports ("null" or anything but http and https gives none).
    static std::optional<LoginOrigin> originFrom(const Json& body);
};

}  // namespace vesk

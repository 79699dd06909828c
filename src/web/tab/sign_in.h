#pragma once
// HTTP sign-in and client certificate requests of a tab: queued per protection space, shown one at a
// time, only while the tab is selected; every request is answered exactly once.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/base/lifetime.h"
#include "web/tab/page_load.h"
#include "web/tab/tab_part.h"

namespace vesk::web {

struct SignInRequest {
    std::string host;  // with ":port" unless the port is 0, 80 or 443
    std::optional<std::string> realm;
    bool secure = false;
    bool retry = false;
    std::optional<std::string> user;
    bool certificate = false;  // the site asks for a client certificate

    static SignInRequest from(WebKitAuthenticationRequest* request);
    // Requests with one key share one sheet.
    static std::string key(WebKitAuthenticationRequest* request);
    // Whether the request's method gets a sheet (Basic, Digest, NTLM).
    static bool asksForPassword(WebKitAuthenticationRequest* request);
    // Whether the site asks for a client certificate, which gets the certificate sheet.
    static bool asksForCertificate(WebKitAuthenticationRequest* request);
    // The sheet's explanation.
    std::string message() const;
    bool operator==(const SignInRequest&) const = default;
};

struct Credentials {
    std::string user;
    std::string password;
    // A client certificate with its key, in place of the name and password.
    std::shared_ptr<GTlsCertificate> certificate;
};

class SignIns : TabPart {
public:
    using Answer = std::function<void(std::optional<Credentials>)>;
    // Shows a sheet on a window; returns the sheet, which the queue closes when it cancels.
    using Present = std::function<GtkWindow*(GtkWindow* parent, const SignInRequest&, Answer)>;

    // The engine's TLS handshake ends when the certificate comes 10 s or more after it began, and
    // leaves the load waiting; the handshake begins a moment before the question reaches the tab.
    // A question it cancels as its load starts leaves the load waiting too.
    static constexpr std::chrono::seconds kCertificateWait{8};

    SignIns(TabPage& page, PageLoad& load);
    ~SignIns();

    Present present;
    // For a client certificate request.
    Present presentCertificate;

    // Queues a request (taking a reference); a request with a waiting key joins that sheet.
    void ask(WebKitAuthenticationRequest* request);
    void presentNext();
    // Cancels every queued and shown request; the open sheet is closed.
    void cancelAll();

    bool isShowing() const { return sheet_.has_value(); }
    size_t waiting() const { return queue_.size(); }

private:
    struct Waiting {
        std::string key;
        SignInRequest request;
        std::chrono::steady_clock::time_point asked;
    };
    void answer(const std::string& key, std::optional<Credentials> credentials);
    // Whether the engine has stopped waiting for a certificate: its handshake began no earlier than
    // the browser asked for the load under way, or than the question came.
    bool comesLate(const Waiting& waiting) const;
    void settleLateAnswer(const std::string& key, std::optional<Credentials> credentials);
    void lose(const std::string& key);
    // Stops hearing of the engine's cancels of requests about to be answered.
    void release(const std::vector<WebKitAuthenticationRequest*>& requests);

    PageLoad& load_;
    std::vector<Waiting> queue_;
    std::map<std::string, std::vector<WebKitAuthenticationRequest*>> replies_;
    struct Sheet {
        std::string key;
        GtkWindow* sheet;
    };
    std::optional<Sheet> sheet_;
    // Certificate questions the engine cancelled, whose page loaded again while the sheet is open,
    // and whether it has asked again.
    std::map<std::string, bool> reloaded_;
    // Answers for the page loaded again if it asks after the sheet is answered.
    std::map<std::string, std::optional<Credentials>> keptAnswers_;
    Lifetime life_;
};

// The sign-in sheet: name and password fields with "Sign In" and "Cancel".
GtkWindow* presentSignInSheet(GtkWindow* parent, const SignInRequest& request, SignIns::Answer answer);

}  // namespace vesk::web

/*
 * Answers the engine's questions for a password or a client certificate with one sheet at a time,
 * shown while the tab is selected. ask groups requests with the same key, so that one answer
 * serves them together; presentNext shows the front of the queue, and answer settles its requests
 * and moves on. A certificate question can outlive its load: lose and settleLateAnswer load the
 * page again and keep an answer for the question that load brings. Each request is referenced in
 * ask and released in authenticate or cancelAll.
 */
#include "web/tab/sign_in.h"

#include <algorithm>

#include "core/base/next_turn.h"
#include "web/tab/client_certificate.h"

namespace vesk::web {
namespace {

std::string trimmed(std::string text) {
    // isspace is undefined for negative values, which a plain char can have in UTF-8 text; hence
    // the unsigned parameter.
    auto blank = [](unsigned char c) { return std::isspace(c); };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    return text;
}

// Without a credential the load goes on and shows what the server sends.
void authenticate(const std::vector<WebKitAuthenticationRequest*>& requests,
                  const std::optional<Credentials>& credentials) {
    WebKitCredential* credential = nullptr;
    // A certificate takes precedence over a name and password in the same credentials.
    if (credentials && credentials->certificate) {
        credential = webkit_credential_new_for_certificate(credentials->certificate.get(),
                                                           WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    } else if (credentials) {
        credential = webkit_credential_new(credentials->user.c_str(), credentials->password.c_str(),
                                           WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    }
    // Uses up the reference that ask took on each request. The credential serves them all and is
    // freed after the loop.
    for (auto* request : requests) {
        webkit_authentication_request_authenticate(request, credential);
        g_object_unref(request);
    }
    if (credential) webkit_credential_free(credential);
}

std::string protocolOf(WebKitAuthenticationRequest* request) {
    WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
    if (!origin) return {};
    const char* protocol = webkit_security_origin_get_protocol(origin);
    // Copied before the origin is released, since the text belongs to it.
    std::string text = protocol ? protocol : "";
    webkit_security_origin_unref(origin);
    return text;
}

}  // namespace

SignInRequest SignInRequest::from(WebKitAuthenticationRequest* request) {
    SignInRequest made;
    made.host = webkit_authentication_request_get_host(request) ? webkit_authentication_request_get_host(request) : "";
    guint port = webkit_authentication_request_get_port(request);
    // Ports 80 and 443 are left out whatever the protocol; port 8443 on \"host\" gives
    // \"host:8443\".
    if (port != 0 && port != 80 && port != 443) made.host += ":" + std::to_string(port);
    const char* realm = webkit_authentication_request_get_realm(request);
    std::string realmText = trimmed(realm ? realm : "");
    // A blank realm stays unset, so message uses the sentence without one.
    if (!realmText.empty()) made.realm = realmText;
    made.secure = protocolOf(request) == "https";
    made.retry = webkit_authentication_request_is_retry(request);
    made.certificate = asksForCertificate(request);
    if (WebKitCredential* proposed = webkit_authentication_request_get_proposed_credential(request)) {
        // A proposed name fills the sheet's name field and moves the focus to the password.
        if (const char* user = webkit_credential_get_username(proposed); user && *user) made.user = user;
        webkit_credential_free(proposed);
    }
    return made;
}

// Requests with equal keys share a sheet and an answer. The retry mark is part of the key, so a
// question asked again after a rejected password is a new one and cannot take the answer kept for
// the first. Unlike the text shown in the sheet, the realm is not trimmed here.
std::string SignInRequest::key(WebKitAuthenticationRequest* request) {
    const char* host = webkit_authentication_request_get_host(request);
    const char* realm = webkit_authentication_request_get_realm(request);
    return protocolOf(request) + "|" + (host ? host : "") + "|" +
           std::to_string(webkit_authentication_request_get_port(request)) + "|" + (realm ? realm : "") + "|" +
           std::to_string(int(webkit_authentication_request_get_scheme(request))) + "|" +
           (webkit_authentication_request_is_retry(request) ? "true" : "false");
}

bool SignInRequest::asksForPassword(WebKitAuthenticationRequest* request) {
    switch (webkit_authentication_request_get_scheme(request)) {
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
        case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
            return true;
        default:
            return false;
    }
}

bool SignInRequest::asksForCertificate(WebKitAuthenticationRequest* request) {
    return webkit_authentication_request_get_scheme(request) ==
           WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED;
}

std::string SignInRequest::message() const {
    // Returns early, so a certificate question mentions neither a retry nor an unprotected
    // connection.
    if (certificate) {
        return host +
               " asks for a certificate that identifies you. Choose one kept in the keyring, or its PKCS #12 file "
               "(.p12 or .pfx) and the file\u2019s passphrase, or cancel to go on without one. Vesk uses it for "
               "this site until you quit, keeps a file\u2019s certificate in the keyring only when you ask, and "
               "never keeps the passphrase.";
    }
    // Two to four sentences: a first question over https has two, and a retry over plain http has
    // all four.
    std::vector<std::string> sentences;
    if (retry) sentences.push_back("That name and password weren\u2019t accepted. Enter them again.");
    sentences.push_back(realm ? host + " asks for your name and password for \u201c" + *realm + "\u201d."
                              : host + " asks for your name and password.");
    if (!secure)
        sentences.push_back("This connection isn\u2019t secure, so others on the network can read the password.");
    sentences.push_back("Vesk keeps them until you quit.");
    std::string text;
    for (const auto& sentence : sentences) text += (text.empty() ? "" : " ") + sentence;
    return text;
}

SignIns::SignIns(TabPage& page, PageLoad& load)
    : TabPart(page),
      present(presentSignInSheet),
      presentCertificate([](GtkWindow* parent, const SignInRequest& request, Answer answer) {
          // Wrapped to pass the keyring along, so both kinds of sheet can be called with the same
          // three arguments.
          return presentCertificateSheet(parent, request, std::move(answer), CertificateKeyring::shared());
      }),
      load_(load) {}

// The requests' \"cancelled\" handlers hold a plain pointer to this object, so they must be
// disconnected before it goes.
SignIns::~SignIns() { cancelAll(); }

// A question takes one of three paths: an answer kept for it settles it at once, an equal question
// already waiting takes it in, or it joins the queue with a sheet of its own.
void SignIns::ask(WebKitAuthenticationRequest* request) {
    std::string key = SignInRequest::key(request);
    g_object_ref(request);
    // Extracting uses up the kept answer, so if the server asks yet again the user is asked. The
    // \"cancelled\" handler is not connected yet on this path, so there is nothing to disconnect.
    if (auto kept = keptAnswers_.extract(key)) return authenticate({request}, kept.mapped());
    g_signal_connect(request, "cancelled", G_CALLBACK(+[](WebKitAuthenticationRequest* cancelled, SignIns* self) {
                         self->lose(SignInRequest::key(cancelled));
                     }),
                     this);
    auto found = replies_.find(key);
    if (found != replies_.end()) {
        found->second.push_back(request);
        // The question of the reloaded page has arrived and joined the sheet, so answer need not
        // keep a copy for it.
        if (auto reloaded = reloaded_.find(key); reloaded != reloaded_.end()) reloaded->second = true;
        return;
    }
    replies_[key] = {request};
    queue_.push_back({key, SignInRequest::from(request), std::chrono::steady_clock::now()});
    presentNext();
}

// Does nothing while a sheet is open, the tab is not selected or it has no window; the question
// stays queued, so this must be called again when that changes.
void SignIns::presentNext() {
    if (sheet_ || queue_.empty()) return;
    if (!page_.tab().selection.isSelected.get()) return;
    GtkWindow* parent = page_.window();
    if (!parent) return;
    // A copy, because an answer given while `show` runs erases the queue's entry.
    auto [key, request, asked] = queue_.front();
    // Set before `show`, so an answer that arrives inside it finds its key.
    sheet_ = Sheet{key, nullptr};
    const Present& show = request.certificate ? presentCertificate : present;
    GtkWindow* shown =
        show(parent, request,
             life_.guard([this, key](std::optional<Credentials> credentials) { answer(key, std::move(credentials)); }));
    // If the question was already answered inside `show`, sheet_ is empty or belongs to the next
    // question, and this window must not be stored there.
    if (sheet_ && sheet_->key == key) sheet_->sheet = shown;
}

void SignIns::answer(const std::string& key, std::optional<Credentials> credentials) {
    // Drops an answer from a sheet that is no longer the current one, such as a second answer or
    // one caused by cancelAll closing the window.
    if (!sheet_ || sheet_->key != key) return;
    sheet_.reset();
    auto waiting = std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& each) { return each.key == key; });
    // Worked out before the entry is erased, since it needs the entry's time.
    bool late = waiting != queue_.end() && comesLate(*waiting);
    std::erase_if(queue_, [&](const Waiting& each) { return each.key == key; });
    // The page loaded again may ask after the sheet is answered.
    if (auto reloaded = reloaded_.extract(key); reloaded && !reloaded.mapped()) keptAnswers_[key] = credentials;
    // Taken out of the map before the engine hears the answer, so an equal question arriving from
    // now on starts a list of its own.
    auto requests = std::move(replies_[key]);
    replies_.erase(key);
    // Disconnected first, so a cancellation during authentication does not reach lose.
    release(requests);
    authenticate(requests, credentials);
    if (late) settleLateAnswer(key, std::move(credentials));
    presentNext();
}

// A certificate the engine kept for its session goes with the page loaded again; a question declined
// leaves the page as it was, where loading again would only ask again.
void SignIns::settleLateAnswer(const std::string& key, std::optional<Credentials> credentials) {
    if (!credentials) return load_.stopLoading();
    // Kept only if the page does load again; otherwise no question would come to use it up.
    if (load_.loadWaitingAgain()) keptAnswers_[key] = std::move(credentials);
}

// The engine cancels a question that came before its load started, and leaves the load waiting: the
// page loads again, once, and its question joins the sheet still open.
void SignIns::lose(const std::string& key) {
    auto waiting = std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& each) { return each.key == key; });
    // Limited to certificate questions still queued. emplace fails when the key is already there,
    // which is what holds the reload to one for each question.
    if (waiting == queue_.end() || !waiting->request.certificate || !reloaded_.emplace(key, false).second) return;
    // Runs on a later turn, outside the engine's \"cancelled\" signal. By then the user may have
    // answered or cancelAll may have cleared everything, so the queue is searched again instead of
    // keeping the iterator.
    main_loop::soon(life_, [this, key] {
        auto still = std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& each) { return each.key == key; });
        // Answered meanwhile: the answer waits for the page's question.
        if (still == queue_.end() && !keptAnswers_.contains(key)) return;
        // The wait is counted afresh from the reload; with the old time, comesLate could call an
        // answer late for a question the new load has only just asked.
        if (load_.loadWaitingAgain() && still != queue_.end()) still->asked = std::chrono::steady_clock::now();
    });
}

void SignIns::release(const std::vector<WebKitAuthenticationRequest*>& requests) {
    for (auto* request : requests) g_signal_handlers_disconnect_by_data(request, this);
}

// Measures from the earlier of the question and the load that has not committed. If the question
// came 5 s into the load and is answered 20 s later, the wait compared with kCertificateWait is 25
// s.
bool SignIns::comesLate(const Waiting& waiting) const {
    if (!waiting.request.certificate) return false;
    auto since = waiting.asked;
    if (auto asked = load_.uncommittedLoadAsked()) since = std::min(since, *asked);
    return std::chrono::steady_clock::now() - since >= kCertificateWait;
}

// Clears the shared state before touching windows or requests, because both can call back into
// this object.
void SignIns::cancelAll() {
    auto replies = std::move(replies_);
    replies_.clear();
    queue_.clear();
    reloaded_.clear();
    keptAnswers_.clear();
    if (sheet_) {
        GtkWindow* shown = sheet_->sheet;
        // Reset before the window is destroyed: closing the sheet makes it answer with no
        // credentials, and answer drops that because no sheet is current.
        sheet_.reset();
        if (shown) gtk_window_destroy(shown);
    }
    for (auto& [key, requests] : replies) {
        // Without this, cancelling below would emit \"cancelled\" and run lose for each request.
        release(requests);
        for (auto* request : requests) {
            webkit_authentication_request_cancel(request);
            g_object_unref(request);
        }
    }
}

// Builds the sheet and returns its window. `answer` runs once: with the entered text on Sign In,
// or with nothing when the window goes away in any other way.
GtkWindow* presentSignInSheet(GtkWindow* parent, const SignInRequest& request, SignIns::Answer answer) {
    GtkWidget* window = gtk_window_new();
    gtk_window_set_transient_for(GTK_WINDOW(window), parent);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_title(GTK_WINDOW(window), ("Sign in to " + request.host).c_str());
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_set_margin_start(box, 16);
    gtk_widget_set_margin_end(box, 16);
    gtk_widget_set_margin_top(box, 16);
    gtk_widget_set_margin_bottom(box, 16);
    GtkWidget* heading = gtk_label_new(("Sign in to " + request.host).c_str());
    gtk_widget_add_css_class(heading, "title-4");
    GtkWidget* text = gtk_label_new(request.message().c_str());
    gtk_label_set_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 48);
    GtkWidget* name = gtk_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(name), "Name");
    gtk_widget_set_name(name, "VeskSignInName");
    gtk_editable_set_text(GTK_EDITABLE(name), request.user.value_or("").c_str());
    GtkWidget* password = gtk_password_entry_new();
    g_object_set(password, "placeholder-text", "Password", nullptr);
    gtk_widget_set_name(password, "VeskSignInPassword");
    gtk_widget_set_size_request(name, 260, -1);
    gtk_widget_set_size_request(password, 260, -1);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    GtkWidget* cancel = gtk_button_new_with_label("Cancel");
    GtkWidget* signIn = gtk_button_new_with_label("Sign In");
    gtk_widget_add_css_class(signIn, "suggested-action");
    gtk_box_append(GTK_BOX(buttons), cancel);
    gtk_box_append(GTK_BOX(buttons), signIn);
    for (GtkWidget* child : {heading, text, name, password, buttons}) gtk_box_append(GTK_BOX(box), child);
    gtk_window_set_child(GTK_WINDOW(window), box);
    gtk_window_set_default_widget(GTK_WINDOW(window), signIn);

    struct State {
        SignIns::Answer answer;
        GtkWidget* name;
        GtkWidget* password;
        bool answered = false;
    };
    auto* state = new State{std::move(answer), name, password};
    // The state lives as long as the window. Its cleanup gives the refusal, so Cancel, the close
    // button and destruction by cancelAll need no code of their own.
    g_object_set_data_full(G_OBJECT(window), "vesk-sign-in", state, [](gpointer data) {
        auto* s = static_cast<State*>(data);
        if (!s->answered && s->answer) s->answer(std::nullopt);
        delete s;
    });
    g_signal_connect(signIn, "clicked", G_CALLBACK((+[](GtkButton* button, gpointer) {
                         GtkWindow* sheet = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(button)));
                         auto* s = static_cast<State*>(g_object_get_data(G_OBJECT(sheet), "vesk-sign-in"));
                         // Set before the window is destroyed, or the cleanup would also report a
                         // refusal.
                         s->answered = true;
                         // The text is copied and the answer moved out while the window exists,
                         // since destroying it can free the fields and the state. The reply comes
                         // last because it may open the next sheet.
                         Credentials credentials{gtk_editable_get_text(GTK_EDITABLE(s->name)),
                                                 gtk_editable_get_text(GTK_EDITABLE(s->password))};
                         auto reply = std::move(s->answer);
                         gtk_window_destroy(sheet);
                         reply(credentials);
                     })),
                     nullptr);
    // Cancel just destroys the window; the cleanup above then answers without credentials.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_window_destroy), window);
    gtk_widget_grab_focus(request.user ? password : name);
    gtk_window_present(GTK_WINDOW(window));
    return GTK_WINDOW(window);
}

}  // namespace vesk::web

/*
 * Serializes a page's session history so that it can be restored later, and tells whether a page
 * must not be put to sleep. restore replays the history and raises a flag that takeRestoring reads
 * and clears once, when the resulting navigation is decided. The check for staying awake asks the
 * view for playback and capture first, and runs a script for typed text if neither is found.
 */
#include "web/tab/page_sleep.h"

#include "core/base/glib_bytes.h"
#include "web/page/bounded_script.h"
#include "web/runtime/page_scripts.h"

namespace vesk::web {

namespace {

// Loops over a copy, since detached elements are deleted from the set on the way. A field counts
// if it is not blank and differs from its default: one served as \"Paris\" and left alone does not
// count, nor does one that was emptied. For editable content the outermost editable ancestor is
// read, so text beside the touched element counts too.
const char* kTypedTextCheck = R"(
  const typed = window.__veskTyped;
  if (!typed) return false;
  const ignored = ["checkbox", "radio", "range", "color", "file", "submit", "button", "hidden"];
  for (const element of [...typed]) {
    if (!element.isConnected) { typed.delete(element); continue; }
    if (element.tagName === "INPUT" || element.tagName === "TEXTAREA") {
      const type = (element.getAttribute("type") || "").toLowerCase();
      if (ignored.includes(type)) continue;
      const value = (element.value || "").trim();
      if (value && element.value !== element.defaultValue) return true;
      continue;
    }
    if (element.nodeType === 1 && element.isContentEditable) {
      let top = element;
      while (top.parentElement && top.parentElement.isContentEditable) top = top.parentElement;
      if ((top.textContent || "").trim()) return true;
    }
  }
  return false;)";

}  // namespace

std::optional<std::string> PageSleep::interactionState() const {
    WebKitWebViewSessionState* state = webkit_web_view_get_session_state(page_.view());
    if (!state) return std::nullopt;
    GBytes* bytes = webkit_web_view_session_state_serialize(state);
    webkit_web_view_session_state_unref(state);
    if (!bytes) return std::nullopt;
    return glib_bytes::taken(bytes);
}

bool PageSleep::restore(const std::string& kept) {
    WebKitWebView* view = page_.view();
    GBytes* bytes = g_bytes_new(kept.data(), kept.size());
    WebKitWebViewSessionState* state = webkit_web_view_session_state_new(bytes);
    g_bytes_unref(bytes);
    if (!state) return false;
    webkit_web_view_restore_session_state(view, state);
    webkit_web_view_session_state_unref(state);
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
    WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list);
    if (!current) return false;
    // Raised before the navigation starts, so it is in place when that navigation is decided. The
    // failures above leave it unset; otherwise some later navigation would pass as the restored
    // one.
    restoring_ = true;
    webkit_web_view_go_to_back_forward_list_item(view, current);
    return true;
}

void PageSleep::hasTypedText(std::function<void(bool)> done) const {
    bounded_script::call(page_.view(), kTypedTextCheck, Json::object(), kScriptWorld, 2.0, [done](ScriptAnswer answer) {
        if (!answer) return done(true);  // a page that does not answer stays awake
        // An answer that is not a boolean counts as no typed text, unlike no answer at all.
        done(*answer && (*answer)->is_boolean() && (*answer)->get<bool>());
    });
}

void PageSleep::needsToStayAwake(bool mediaPlaying, std::function<void(bool)> done) const {
    WebKitWebView* view = page_.view();
    // A muted camera or microphone is still a capture in progress, so the test is against NONE
    // rather than for ACTIVE. `done` runs at once here, but later when the script has to be asked.
    if (webkit_web_view_is_playing_audio(view) || mediaPlaying ||
        webkit_web_view_get_camera_capture_state(view) != WEBKIT_MEDIA_CAPTURE_STATE_NONE ||
        webkit_web_view_get_microphone_capture_state(view) != WEBKIT_MEDIA_CAPTURE_STATE_NONE) {
        return done(true);
    }
    hasTypedText(std::move(done));
}

}  // namespace vesk::web

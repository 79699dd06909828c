#include "ui/design/symbols.h"

#include <array>
#include <utility>

namespace vesk::symbols {
namespace {

constexpr std::pair<std::string_view, std::string_view> kTable[] = {
    {"link", "insert-link-symbolic"},
    {"scope", "find-location-symbolic"},
    {"doc", "text-x-generic-symbolic"},
    {"square.stack", "view-dual-symbolic"},
    {"rectangle.stack", "view-paged-symbolic"},
    {"book", "accessories-dictionary-symbolic"},
    {"text.quote", "format-justify-left-symbolic"},
    {"terminal", "utilities-terminal-symbolic"},
    {"key", "dialog-password-symbolic"},
    {"person.crop.circle", "avatar-default-symbolic"},
    {"paintpalette", "preferences-desktop-appearance-symbolic"},
    {"hand.raised", "security-high-symbolic"},
    {"square.and.arrow.down", "folder-download-symbolic"},
    {"keyboard", "input-keyboard-symbolic"},
    {"slider.horizontal.3", "emblem-system-symbolic"},
    {"pencil", "document-edit-symbolic"},
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"circle", "radio-symbolic"},
    {"circle.dashed", "radio-mixed-symbolic"},
    {"arrow.up.circle", "software-update-available-symbolic"},
    {"xmark", "window-close-symbolic"},
    {"speaker.wave.2", "audio-volume-high-symbolic"},
    {"speaker.slash", "audio-volume-muted-symbolic"},
    {"eye.slash", "view-conceal-symbolic"},
    {"calendar", "x-office-calendar-symbolic"},
    {"tablecells", "x-office-spreadsheet-symbolic"},
    {"chevron.left", "go-previous-symbolic"},
    {"chevron.right", "go-next-symbolic"},
    {"chevron.down", "pan-down-symbolic"},
    {"chevron.up", "pan-up-symbolic"},
    {"arrow.clockwise", "view-refresh-symbolic"},
    {"arrow.right", "go-next-symbolic"},
    {"arrow.up.right", "go-next-symbolic"},
    {"arrow.down", "go-down-symbolic"},
    {"chevron.right.2", "go-last-symbolic"},
    {"line.3.horizontal", "open-menu-symbolic"},
    {"doc.text", "text-x-generic-symbolic"},
    {"magnifyingglass", "system-search-symbolic"},
    {"plus", "list-add-symbolic"},
    {"minus", "list-remove-symbolic"},
    {"plus.magnifyingglass", "zoom-in-symbolic"},
    {"minus.magnifyingglass", "zoom-out-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"globe", "web-browser-symbolic"},
    {"exclamationmark.circle", "dialog-warning-symbolic"},
    {"exclamationmark.triangle", "dialog-warning-symbolic"},
    {"checkmark", "object-select-symbolic"},
    {"doc.on.doc", "edit-copy-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"star", "non-starred-symbolic"},
    {"star.fill", "starred-symbolic"},
    {"square.and.arrow.up", "document-send-symbolic"},
    {"sidebar.left", "sidebar-show-symbolic"},
    {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    {"lock.fill", "channel-secure-symbolic"},
    {"clock", "document-open-recent-symbolic"},
    {"bookmark", "user-bookmarks-symbolic"},
    {"ellipsis", "view-more-horizontal-symbolic"},
    {"arrow.down.circle", "folder-download-symbolic"},
    {"arrow.down.circle.fill", "folder-download-symbolic"},
    {"xmark.circle", "process-stop-symbolic"},
    {"info.circle", "dialog-information-symbolic"},
    {"video", "camera-video-symbolic"},
    {"mic", "audio-input-microphone-symbolic"},
    {"location", "find-location-symbolic"},
    {"lock.trianglebadge.exclamationmark", "channel-insecure-symbolic"},
    {"eye", "view-reveal-symbolic"},
    {"folder", "folder-symbolic"},
    {"folder.badge.plus", "folder-new-symbolic"},
    {"arrow.up.left.and.arrow.down.right", "zoom-fit-best-symbolic"},
    {"circle.grid.2x2", "view-grid-symbolic"},
    {"list.bullet", "view-list-symbolic"},
    {"lock", "changes-prevent-symbolic"},
    {"stop.fill", "media-playback-stop-symbolic"},
    {"arrow.uturn.backward", "edit-undo-symbolic"},
    {"arrow.triangle.branch", "emblem-shared-symbolic"},
    {"arrow.uturn.forward", "edit-redo-symbolic"},
    {"rectangle.topthird.inset.filled", "focus-top-bar-symbolic"},
    {"chevron.up.chevron.down", "pan-down-symbolic"},
    // Not document-open: Adwaita draws it as an open folder, which Show in Files would be.
    {"arrow.up.forward.app", "send-to-symbolic"},
};

}  // namespace

std::string iconName(std::string_view symbol) {
    for (const auto& [name, icon] : kTable) {
        if (name == symbol) return std::string(icon);
    }
    return std::string(symbol);
}

}  // namespace vesk::symbols

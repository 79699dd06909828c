#include "web/browsingdata/network_session.h"

#include "core/files/private_files.h"

namespace vesk::web::network_session {

std::filesystem::path cookieFile(const std::filesystem::path& folder) { return folder / "Data" / "cookies.sqlite"; }

WebKitNetworkSession* persistent(const std::filesystem::path& folder) {
    private_files::createFolder(folder / "Data");
    private_files::createFolder(folder / "Cache");
    WebKitNetworkSession* session = webkit_network_session_new((folder / "Data").c_str(), (folder / "Cache").c_str());
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session), cookieFile(folder).c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return session;
}

}  // namespace vesk::web::network_session

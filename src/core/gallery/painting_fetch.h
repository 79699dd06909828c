#pragma once
// One painting's image from the museum: its record from the collection API gives the image id,
// the IIIF image service the JPEG. Blocking, over libsoup, with a fresh session (no cookies, no
// cache) and the bodies capped while they are read.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include <gio/gio.h>

namespace vesk::painting_fetch {

inline constexpr std::size_t kMaxRecordBytes = 262144;
inline constexpr std::size_t kMaxImageBytes = 16 * 1024 * 1024;

// Where the museum's services live; tests point them at a local server.
struct Source {
    std::string recordBase = "https://api.artic.edu/api/v1/artworks/";
    std::string imageBase = "https://www.artic.edu/iiif/2/";
};

// A fetch that gave no image: a transport error, a status other than 200, a record without a
// public-domain image, a body too large or one that does not decode; or cancelled.
class FetchError : public std::runtime_error {
public:
    enum class Kind { transport, status, record, tooLarge, undecodable, cancelled };
    FetchError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

// The artwork number at the end of a museum page address ("…/artworks/27992"), or none.
std::optional<std::string> artworkID(const std::string& page);

std::string recordURL(const Source& source, const std::string& artwork);
// The image 843 pixels wide, the size the museum's own pages use.
std::string imageURL(const Source& source, const std::string& imageID);

// The image id of a record the API answered; none when it has none or the museum does not mark
// the work public domain.
std::optional<std::string> imageID(const std::string& record);

// Whether the bytes are a whole JPEG, to its end marker, that decodes.
bool decodes(const std::string& bytes);

// The JPEG bytes of an artwork's image, checked to decode. Throws FetchError. Run it off the main thread.
std::string fetch(const Source& source, const std::string& artwork, GCancellable* cancellable);

}  // namespace vesk::painting_fetch

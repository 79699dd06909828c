#pragma once
// One reading of libxml2 for the files Vesk reads as XML or HTML (search engine descriptions,
// Syncthing's settings, bookmark files): a document read from text alone, its elements' children,
// attributes and text, and HTML's named character references.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

namespace vesk::xml {

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

struct Document {
    std::unique_ptr<xmlDoc, DocumentDeleter> document;  // none when the text is not well formed
    bool declaresEntities = false;                      // refused, so there is no document
    const xmlNode* root() const { return document ? xmlDocGetRootElement(document.get()) : nullptr; }
};

// No network, no external subset, no entities: the text alone. A document that declares an entity
// is refused at its first declaration.
Document read(std::string_view text);

// The first element among the children of `parent` named `name`; none without a parent.
const xmlNode* child(const xmlNode* parent, std::string_view name);
// The attribute's value, empty when it is missing.
std::string attribute(const xmlNode* node, const char* name);
// The text of the node and all it holds, as it stands; empty without a node.
std::string content(const xmlNode* node);

// The character HTML names `name` ("amp", "eacute"), or none.
std::optional<std::uint32_t> htmlEntity(std::string_view name);

}  // namespace vesk::xml

/*
 * Parses text into a libxml2 tree and reads nodes and strings out of it. `read` gives the tree to
 * the returned Document, so the nodes `child` finds are borrowed and last as long as that
 * Document. Strings that libxml2 allocates pass through `owned`, which copies and frees them.
 */
#include "core/xml/xml_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

namespace vesk::xml {
namespace {

struct ParserDeleter {
    void operator()(xmlParserCtxt* parser) const { xmlFreeParserCtxt(parser); }
};

// The parser's handler for an entity declaration: the first one stops the parse, so no entity is
// ever declared, fetched or expanded.
void refuseEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    *static_cast<bool*>(parser->_private) = true;
    xmlStopParser(parser);
}

// Takes over a string libxml2 allocated. Null gives an empty string.
std::string owned(xmlChar* value) {
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

}  // namespace

Document read(std::string_view text) {
    Document out;
    std::unique_ptr<xmlParserCtxt, ParserDeleter> parser(xmlNewParserCtxt());
    if (!parser) return out;
    parser->sax->entityDecl = &refuseEntity;
    // The handler receives the parser context, so this pointer is its way to the flag and must be
    // set before parsing starts.
    parser->_private = &out.declaresEntities;
    out.document.reset(xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // Drops whatever was built before the stop, so the flag and a document never come together.
    if (out.declaresEntities) out.document.reset();
    return out;
}

const xmlNode* child(const xmlNode* parent, std::string_view name) {
    for (const xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name)) return node;
    return nullptr;
}

std::string attribute(const xmlNode* node, const char* name) {
    return owned(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
}

std::string content(const xmlNode* node) { return node ? owned(xmlNodeGetContent(node)) : std::string(); }

std::optional<std::uint32_t> htmlEntity(std::string_view name) {
    // A string_view need not end in a zero byte, so a temporary string supplies one.
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(std::string(name).c_str()));
    if (!entity) return std::nullopt;
    return entity->value;
}

}  // namespace vesk::xml

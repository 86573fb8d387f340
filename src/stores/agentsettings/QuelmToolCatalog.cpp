/*
 * Builds the tool catalogue from JSON from the outside in. The catalogue reads its groups list,
 * and each group reads its tools list, with JSONReader::list calling each type's decode for every
 * element. Fields the structs hold as plain values are read with string or boolean, and the
 * optional ones with optionalString.
 */
#include "stores/agentsettings/QuelmToolCatalog.h"

namespace quelm {

QuelmTool QuelmTool::decode(const JSONReader& json) {
    QuelmTool t;
    t.name = json.string(QStringLiteral("name"));
    t.description = json.string(QStringLiteral("description"));
    t.available = json.boolean(QStringLiteral("available"));
    t.source = json.optionalString(QStringLiteral("source"));
    return t;
}

QuelmToolGroup QuelmToolGroup::decode(const JSONReader& json) {
    QuelmToolGroup g;
    g.key = json.string(QStringLiteral("key"));
    g.label = json.string(QStringLiteral("label"));
    g.available = json.boolean(QStringLiteral("available"));
    g.availabilityLabel = json.optionalString(QStringLiteral("availabilityLabel"));
    g.note = json.optionalString(QStringLiteral("note"));
    g.connectHref = json.optionalString(QStringLiteral("connectHref"));
    g.connectLabel = json.optionalString(QStringLiteral("connectLabel"));
    // Nested decode: each element of "tools" goes through QuelmTool::decode.
    g.tools = json.list<QuelmTool>(QStringLiteral("tools"));
    return g;
}

QuelmToolCatalog QuelmToolCatalog::decode(const JSONReader& json) {
    QuelmToolCatalog c;
    // The catalogue's only field; groups keep the order of the JSON array.
    c.groups = json.list<QuelmToolGroup>(QStringLiteral("groups"));
    return c;
}

} // namespace quelm

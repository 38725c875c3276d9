/*
 * Reads and writes lists of input sources held in GSettings as pairs of type and id. open() is the
 * way in: it returns null unless the schema and both keys exist, so the other methods can use the
 * keys unchecked.
 */
#include "ui/GnomeInputSources.h"

#include <gio/gio.h>

namespace wf {

std::unique_ptr<GnomeInputSources> GnomeInputSources::open()
{
    // GSettings aborts on a schema it does not know: ask the schema source first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    if (!schema) {
        return nullptr;
    }
    // Reading a key the schema lacks would abort too.
    const bool complete =
        g_settings_schema_has_key(schema, "sources") && g_settings_schema_has_key(schema, "mru-sources");
    g_settings_schema_unref(schema);
    if (!complete) {
        return nullptr;
    }
    return std::unique_ptr<GnomeInputSources>(new GnomeInputSources(g_settings_new(kSchema)));
}

GnomeInputSources::GnomeInputSources(GSettings* settings) : m_settings(settings)
{
}

GnomeInputSources::~GnomeInputSources()
{
    g_object_unref(m_settings);
}

std::vector<InputSource> GnomeInputSources::sources() const
{
    return read("sources");
}

std::vector<InputSource> GnomeInputSources::mruSources() const
{
    return read("mru-sources");
}

std::vector<InputSource> GnomeInputSources::read(const char* key) const
{
    std::vector<InputSource> list;
    GVariant* value = g_settings_get_value(m_settings, key);
    GVariantIter iter;
    g_variant_iter_init(&iter, value);
    const gchar* type = nullptr;
    const gchar* id = nullptr;
    // The & in the format lends pointers into the value instead of copying, so the strings must be
    // stored before the value is released.
    while (g_variant_iter_next(&iter, "(&s&s)", &type, &id)) {
        list.push_back({type, id});
    }
    g_variant_unref(value);
    return list;
}

bool GnomeInputSources::setSources(const std::vector<InputSource>& sources)
{
    // The type is given up front, so an empty list still makes a valid value.
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ss)"));
    for (const auto& source : sources) {
        g_variant_builder_add(&builder, "(ss)", source.type.c_str(), source.id.c_str());
    }
    // The setter takes over the builder's floating value, so nothing is released here.
    return g_settings_set_value(m_settings, "sources", g_variant_builder_end(&builder));
}

} // namespace wf

// The component description as ibus-daemon reads it: parsed by libibus itself.
#include "ibus/ComponentXml.h"

#include "ibus/LayoutVariants.h"

#include <gtest/gtest.h>
#include <ibus.h>
#include <map>
#include <string>

namespace {

// One engine's description as plain strings, copied out of libibus so that it outlives the
// component. Expected and parsed values share this type; an empty variant stands for a layout
// without one, as for "us".
struct EngineFacts {
    std::string layout;
    std::string variant;
    std::string longName;
    std::string language;
};

// Turns a null string from libibus or the XML tree into an empty one, since building a std::string
// from a null pointer is undefined.
std::string text(const gchar* value)
{
    return value ? value : "";
}

// Keys the component's engines by name, so that their order in the XML does not matter; two
// engines of one name would share a single entry, the later one winning.
std::map<std::string, EngineFacts> enginesOf(IBusComponent* component)
{
    std::map<std::string, EngineFacts> engines;
    GList* list = ibus_component_get_engines(component);
    for (GList* item = list; item; item = item->next) {
        auto* desc = IBUS_ENGINE_DESC(item->data);
        engines[text(ibus_engine_desc_get_name(desc))] = {
            text(ibus_engine_desc_get_layout(desc)), text(ibus_engine_desc_get_layout_variant(desc)),
            text(ibus_engine_desc_get_longname(desc)), text(ibus_engine_desc_get_language(desc))};
    }
    // Frees only the list's cells: the descriptions in it still belong to the component, which the
    // caller releases.
    g_list_free(list);
    return engines;
}

// Returns null when the text is not well-formed XML. Otherwise the caller owns the component and
// must unref it.
IBusComponent* parse(const std::string& xml)
{
    XMLNode* node = ibus_xml_parse_buffer(xml.c_str());
    if (!node) {
        return nullptr;
    }
    IBusComponent* component = ibus_component_new_from_xml_node(node);
    ibus_xml_free(node);
    return component;
}

// What GNOME calls a layout: the description xkeyboard-config gives it, keyed "de" or "us+dvorak".
std::map<std::string, std::string> xkbDescriptions()
{
    std::map<std::string, std::string> names;
    XMLNode* root = ibus_xml_parse_file("/usr/share/X11/xkb/rules/evdev.xml");
    // An unreadable file gives an empty map; the caller checks for that before looking anything
    // up.
    if (!root) {
        return names;
    }
    // Finds the first direct child of that name. A null node gives null, so lookups can be chained
    // without a check at each level.
    const auto child = [](XMLNode* node, const char* name) -> XMLNode* {
        for (GList* c = node ? node->sub_nodes : nullptr; c; c = c->next) {
            auto* sub = static_cast<XMLNode*>(c->data);
            if (g_strcmp0(sub->name, name) == 0) {
                return sub;
            }
        }
        return nullptr;
    };
    const auto item = [&](XMLNode* node, std::string& name, std::string& description) {
        XMLNode* config = child(node, "configItem");
        XMLNode* n = child(config, "name");
        XMLNode* d = child(config, "description");
        name = n ? text(n->text) : "";
        description = d ? text(d->text) : "";
    };
    XMLNode* layoutList = child(root, "layoutList");
    for (GList* l = layoutList ? layoutList->sub_nodes : nullptr; l; l = l->next) {
        auto* layout = static_cast<XMLNode*>(l->data);
        std::string name, description;
        item(layout, name, description);
        names[name] = description;
        XMLNode* variants = child(layout, "variantList");
        for (GList* v = variants ? variants->sub_nodes : nullptr; v; v = v->next) {
            std::string variantName, variantDescription;
            item(static_cast<XMLNode*>(v->data), variantName, variantDescription);
            // The layout's name is the prefix: variant "dvorak" inside layout "us" is stored as
            // "us+dvorak", beside the plain "us" entry added above.
            names[name + "+" + variantName] = variantDescription;
        }
    }
    ibus_xml_free(root);
    return names;
}

// Builds the XML, lets libibus parse it and compares what comes back, so a field that IBus would
// ignore or misread shows up here.
TEST(ComponentXml, IBusReadsOneEnginePerLayoutWithItsLayoutAndGnomeStyleName)
{
    const std::string xml = wf::componentXml(
        {"/usr/libexec/wrenfold-ibus", "1.0.0", "/usr/share/icons/w.svg", "https://example.invalid/"});
    IBusComponent* component = parse(xml);
    ASSERT_NE(component, nullptr) << xml;
    EXPECT_EQ(text(ibus_component_get_name(component)), "io.github.wrenfold.Wrenfold.IBus");
    EXPECT_EQ(text(ibus_component_get_exec(component)), "/usr/libexec/wrenfold-ibus --ibus");
    EXPECT_EQ(text(ibus_component_get_version(component)), "1.0.0");

    // For a variant, layout and variant are separate fields: "wrenfold-us-dvorak" has "us" and
    // "dvorak". The language is a value of its own, not the layout code: "ch" goes with "de", "se"
    // with "sv".
    const std::map<std::string, EngineFacts> expected{
        {"wrenfold-us", {"us", "", "English (US) — Wrenfold", "en"}},
        {"wrenfold-gb", {"gb", "", "English (UK) — Wrenfold", "en"}},
        {"wrenfold-de", {"de", "", "German — Wrenfold", "de"}},
        {"wrenfold-ch", {"ch", "", "German (Switzerland) — Wrenfold", "de"}},
        {"wrenfold-fr", {"fr", "", "French — Wrenfold", "fr"}},
        {"wrenfold-be", {"be", "", "Belgian — Wrenfold", "fr"}},
        {"wrenfold-es", {"es", "", "Spanish — Wrenfold", "es"}},
        {"wrenfold-it", {"it", "", "Italian — Wrenfold", "it"}},
        {"wrenfold-pt", {"pt", "", "Portuguese — Wrenfold", "pt"}},
        {"wrenfold-br", {"br", "", "Portuguese (Brazil) — Wrenfold", "pt"}},
        {"wrenfold-se", {"se", "", "Swedish — Wrenfold", "sv"}},
        {"wrenfold-no", {"no", "", "Norwegian — Wrenfold", "no"}},
        {"wrenfold-dk", {"dk", "", "Danish — Wrenfold", "da"}},
        {"wrenfold-fi", {"fi", "", "Finnish — Wrenfold", "fi"}},
        {"wrenfold-pl", {"pl", "", "Polish — Wrenfold", "pl"}},
        {"wrenfold-cz", {"cz", "", "Czech — Wrenfold", "cs"}},
        {"wrenfold-ru", {"ru", "", "Russian — Wrenfold", "ru"}},
        {"wrenfold-us-dvorak", {"us", "dvorak", "English (Dvorak) — Wrenfold", "en"}},
        {"wrenfold-us-colemak", {"us", "colemak", "English (Colemak) — Wrenfold", "en"}},
    };
    const auto engines = enginesOf(component);
    // With equal sizes, finding each expected name below also rules out an engine the table does
    // not list.
    EXPECT_EQ(engines.size(), expected.size());
    for (const auto& [name, facts] : expected) {
        SCOPED_TRACE(name);
        const auto found = engines.find(name);
        ASSERT_NE(found, engines.end());
        EXPECT_EQ(found->second.layout, facts.layout);
        EXPECT_EQ(found->second.variant, facts.variant);
        EXPECT_EQ(found->second.longName, facts.longName);
        EXPECT_EQ(found->second.language, facts.language);
    }
    g_object_unref(component);
}

// A bare & or < would make the XML malformed and the parse return null. The icon's path is covered
// by that check alone; the other two are also compared after unescaping.
TEST(ComponentXml, MarkupInThePathsIsEscaped)
{
    const std::string exec = "/opt/R&D <tools>/wrenfold-ibus";
    IBusComponent* component =
        parse(wf::componentXml({exec, "1.0.0", "/icons/a&b.svg", "https://x.invalid/?a=1&b=2"}));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(text(ibus_component_get_exec(component)), exec + " --ibus");
    EXPECT_EQ(text(ibus_component_get_homepage(component)), "https://x.invalid/?a=1&b=2");
    g_object_unref(component);
}

// Each variant's xkbSourceId() must be a key of the system's own list and its layoutName the
// description there, so the result depends on the installed xkeyboard-config data.
TEST(LayoutVariants, EachIsNamedAsXkeyboardConfigNamesItsLayout)
{
    const auto descriptions = xkbDescriptions();
    ASSERT_FALSE(descriptions.empty()) << "cannot read /usr/share/X11/xkb/rules/evdev.xml";
    for (const auto& variant : wf::layoutVariants()) {
        SCOPED_TRACE(variant.engineName);
        const auto found = descriptions.find(variant.xkbSourceId());
        ASSERT_NE(found, descriptions.end()) << "xkb has no layout " << variant.xkbSourceId();
        EXPECT_EQ(found->second, variant.layoutName);
    }
}

// A null result is written as an empty engine name in the table. "us+" must not fall back to "us",
// nor "de+neo" to "de".
TEST(LayoutVariants, FindsTheVariantOfAGnomeSourceOnlyForAnExactLayout)
{
    const std::map<std::string, std::string> cases{
        {"de", "wrenfold-de"},
        {"us", "wrenfold-us"},
        {"us+dvorak", "wrenfold-us-dvorak"},
        {"us+colemak", "wrenfold-us-colemak"},
        {"ch", "wrenfold-ch"},
        // A variant we have no engine for types differently: no stand-in.
        {"de+neo", ""},
        {"fr+bepo", ""},
        {"jp", ""},
        {"", ""},
        {"us+", ""}};
    for (const auto& [source, engine] : cases) {
        SCOPED_TRACE(source);
        const auto* variant = wf::variantForXkbSource(source);
        EXPECT_EQ(variant ? variant->engineName : "", engine);
        if (variant) {
            // Compares pointers: both lookups must return the same entry, not merely equal ones.
            EXPECT_EQ(wf::variantForEngine(engine), variant);
        }
    }
    EXPECT_EQ(wf::variantForEngine("xkb:de::ger"), nullptr);
}

} // namespace

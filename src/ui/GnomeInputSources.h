#pragma once

#include "ui/InputSource.h"

#include <memory>
#include <vector>

typedef struct _GSettings GSettings;

namespace wf {

// GNOME's input sources (org.gnome.desktop.input-sources), read and written through GSettings.
class GnomeInputSources {
public:
    static constexpr const char* kSchema = "org.gnome.desktop.input-sources";

    // None where the schema is not installed (not a GNOME desktop).
    static std::unique_ptr<GnomeInputSources> open();
    ~GnomeInputSources();
    GnomeInputSources(const GnomeInputSources&) = delete;
    GnomeInputSources& operator=(const GnomeInputSources&) = delete;

    std::vector<InputSource> sources() const;
    // Most recently used first; its first entry present in sources() is the one in use.
    std::vector<InputSource> mruSources() const;
    // False when GSettings refuses the value (a locked key).
    bool setSources(const std::vector<InputSource>& sources);

private:
    explicit GnomeInputSources(GSettings* settings);
    std::vector<InputSource> read(const char* key) const;

    GSettings* m_settings;
};

} // namespace wf

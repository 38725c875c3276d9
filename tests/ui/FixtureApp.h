#pragma once

#include "UiFixture.h"
#include "ui/SingleInstance.h"
#include "ui/WrenfoldApp.h"

#include <QTemporaryDir>

namespace wf {

// The program's interface over a fixture, as main builds it, holding its own single-instance claim.
struct FixtureApp {
    explicit FixtureApp(UiFixture& fixture)
        : instance(runtime.path()), claimed(instance.claim()),
          app(fixture.controller, instance, *fixture.settingsOpener)
    {
    }

    QTemporaryDir runtime;
    SingleInstance instance;
    bool claimed;
    WrenfoldApp app;
};

} // namespace wf

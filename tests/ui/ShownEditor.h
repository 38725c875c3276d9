#pragma once

#include "UiFixture.h"
#include "ui/EditorView.h"

#include <QLatin1String>
#include <QtTest>

namespace wf {

// The editor window over a fixture, shown at its first size.
struct ShownEditor {
    explicit ShownEditor(UiFixture& fixture) : view(*fixture.controller, *fixture.settingsOpener)
    {
        view.resize(880, 580);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) {
            qFatal("the editor was not shown");
        }
    }

    template <typename T> T* child(const char* name) const { return view.findChild<T*>(QLatin1String(name)); }

    EditorView view;
};

} // namespace wf

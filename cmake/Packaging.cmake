# The Debian packages, built by `make package` (cpack -G DEB) from the install rules: wrenfold
# (the program, which needs no input-method framework), wrenfold-fcitx5 (the addon) and
# wrenfold-ibus (the engine), as Debian splits input-method plug-ins into packages of their own.
set(WF_PACKAGE_MAINTAINER "Wrenfold maintainers <maintainers@wrenfold.invalid>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME "wrenfold")
set(CPACK_PACKAGE_VENDOR "The Wrenfold developers")
set(CPACK_PACKAGE_CONTACT "${WF_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${WF_HOMEPAGE_URL}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WF_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WF_HOMEPAGE_URL}")
# The extended description under the synopsis (the project's description); CPack indents it.
set(CPACK_PACKAGE_DESCRIPTION "Wrenfold sits in the system tray and watches what you type in any application.
When the characters just typed end with one of your snippets' abbreviations, it
erases them and pastes the snippet in their place, with the date, the time, the
year, the clipboard's text and the final cursor position filled in, then gives
you your clipboard back.

In X11 sessions it uses the XInput 2.2 and XTEST extensions. In Wayland sessions
(and on X11 on request) it expands through the user's input method: install
wrenfold-fcitx5 for Fcitx 5, wrenfold-ibus for GNOME and IBus.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_IBUS_PACKAGE_NAME "wrenfold-ibus")
set(CPACK_DEBIAN_IBUS_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_IBUS_PACKAGE_DEPENDS "ibus, wrenfold (= ${PROJECT_VERSION})")
# CPack puts the project's summary above every package's description.
set(CPACK_DEBIAN_IBUS_DESCRIPTION "The IBus engine: Wrenfold's input source for GNOME and other IBus desktops.
Add the Wrenfold variant of your keyboard layout, such as English (US) —
Wrenfold, to your input sources and your snippets expand in every
application, on Wayland and on X11, without touching the clipboard. It types
exactly as the plain layout does.")
# The SVG icon engine and image plugin are loaded at run time, so dpkg-shlibdeps cannot see
# them. (Qt's X11 platform plugin comes with libqt6gui6, which the program links.)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program fcitx5 ibus)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME "wrenfold")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libqt6svg6")
# Opens the input-access help page with the desktop's handler.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "x11-utils, wrenfold-fcitx5, wrenfold-ibus")
set(CPACK_DEBIAN_FCITX5_PACKAGE_NAME "wrenfold-fcitx5")
set(CPACK_DEBIAN_FCITX5_PACKAGE_DEPENDS "fcitx5, wrenfold (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_FCITX5_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_FCITX5_DESCRIPTION "This package holds Wrenfold's Fcitx 5 addon. It runs inside Fcitx 5, beside whatever keyboard layout or input method
you use, and expands Wrenfold's snippets in the focused text field: in Wayland
sessions (KDE Plasma, sway, Hyprland) and in X11 sessions that use Fcitx 5.
It never expands in password or PIN fields or while a composition is open.")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")

set(CPACK_GENERATOR "DEB")
include(CPack)

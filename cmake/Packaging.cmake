# The Debian package, built by `make package` (cpack -G DEB) from the install rules.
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

It needs an X11 session with the XInput 2.2 and XTEST extensions; in Wayland
sessions it serves only programs that run through XWayland.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# One package per install component: the program (install rules without a component) and each
# input-method plug-in apart, so the program installs without any input-method framework.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME "wrenfold")
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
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
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_DEPENDS "libqt6svg6")
# Opens the input-access help page with the desktop's handler.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SUGGESTS "x11-utils, wrenfold-ibus")

set(CPACK_GENERATOR "DEB")
include(CPack)

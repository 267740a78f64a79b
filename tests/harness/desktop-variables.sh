# SPDX-License-Identifier: MIT
# Sourced by the private sessions (x-session.sh, wayland-session.sh): the variables of a real
# desktop's session, and whatever would scale, restyle or move the window, that a session of the
# tests' own clears. Each session adds those of its own kind of display.
desktop_variables=(XAUTHORITY WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
    XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_CACHE_HOME XDG_DATA_HOME
    QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
    QT_ENABLE_HIGHDPI_SCALING QT_SCALE_FACTOR_ROUNDING_POLICY QT_USE_PHYSICAL_DPI
    QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON
    AT_SPI_BUS_ADDRESS NO_AT_BRIDGE SPEECHD_ADDRESS)

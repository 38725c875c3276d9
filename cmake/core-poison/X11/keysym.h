#error "The core (text, model, engine, app, platform interfaces, sim) may not use X11 or xkbcommon."

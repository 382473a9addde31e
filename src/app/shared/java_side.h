#pragma once
// The game's own Java side, as the desktop build stands it in: the activity's methods and the classes of the
// publisher's SDK that the client calls. Each answers truthfully for a desktop: the machine's language, region,
// time zone and screen, its clipboard, its identifier; initialisation succeeds; no login, no payment, no sharing,
// no push messages are invented. What it lacks it says in one way, "... is not available on this desktop": as the
// error of a login, a bind or a payment, as a log line for the settings page, and, for what only a device's system
// does (installing a package, restarting the application), as a "java.lang.UnsupportedOperationException", so that
// the caller hears that nothing happened. Sharing fails as it would where the SDK is missing.

#include "engine/java/desktop_java.h"

namespace Orrin::App {

/// Adds the game's classes to the desktop Java side.
void DefineGameJavaSide(Engine::DesktopJava& java);

}  // namespace Orrin::App

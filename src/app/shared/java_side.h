#pragma once
// The game's own Java side, as the desktop build stands it in: the activity's methods and the classes of the
// publisher's SDK that the client calls. Each answers truthfully for a desktop: the machine's language, region,
// time zone and screen, its clipboard, its identifier; initialisation succeeds; no login, no payment, no sharing,
// no push messages are invented, so those calls fail as they would where the SDK is missing. What only a device's
// system does (installing a package, restarting the application) raises "java.lang.UnsupportedOperationException".

#include "engine/java/desktop_java.h"

namespace Orrin::App {

/// Adds the game's classes to the desktop Java side.
void DefineGameJavaSide(Engine::DesktopJava& java);

}  // namespace Orrin::App

#pragma once
// What both programs do to start a client on a package: read its settings, set its folders, and start the engine's
// services with the first scene.

#include <string>
#include <vector>

namespace Orrin::App {

/// Reads the package's settings.json, applies the `KEY=VALUE` overrides and sets the package and data folders (the
/// data folder is made when missing). Throws `ArgumentError`, with a line fit for the user, for a folder that is no
/// package or an override that is no setting.
void LoadPackage(const std::string& package, const std::string& data, const std::vector<std::string>& overrides);

/// Opens the preferences and the bundle cache in the data folder, stands in the game's Java side, and loads the
/// package's first scene; false (with a warning) when the package has no scenes.
bool StartServices();

/// Makes the desktop's Java side, with the game's own classes, the one the bridge calls.
void StandInJavaSide();

}  // namespace Orrin::App

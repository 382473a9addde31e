#pragma once
// The engine layer's base header: everything in namespace Engine sees the core names (Ref, List, Event, ...).

namespace Orrin {}

namespace Engine {
using namespace Orrin;
}  // namespace Engine

#pragma once
// The stop signals of both programs: SIGINT and SIGTERM ask a run to end between frames.
//
//   App::CatchStopSignals();                  // first thing in main()
//   while (!App::StopSignal()) RunFrame();    // the frames look at it
//
// Each handler serves once: the next such signal has its default action, so that a run stuck inside one frame still
// goes. A signal that the program was started ignoring (as a shell starts a job in the background) stays ignored.

namespace Orrin::App {

/// Takes SIGINT and SIGTERM; their handler only notes which one came.
void CatchStopSignals();

/// The stop signal that arrived since `CatchStopSignals`, or 0.
int StopSignal();

}  // namespace Orrin::App

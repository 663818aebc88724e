#pragma once

namespace cellgrain {

class CliSession;

// "dump": every stored cell of every worksheet of every listed workbook, one JSON object per
// line: {"file","sheet","cell","type","value","text"}, the type one letter (s text, n number,
// b boolean, d date, e error). A workbook that doesn't open is told and the run goes on.
void runDump(CliSession& session);

}  // namespace cellgrain

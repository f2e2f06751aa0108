#pragma once
// The state file: the focus title and how the system was last shut down, kept across power cycles.
namespace zund::tamsel {

class Mcp;

// Writes title_id and the reason ("unknown" while the system runs, else "auto" after an auto-shutdown,
// else "normal"), flushed to disk before close. A file that cannot be written is logged and skipped.
void writeStateFile(const Mcp& mcp);

// Reads the file back at start-up into title_id and lastShutdownReason: no file gives an empty focus
// and "normal"; a title no longer installed gives an empty focus; an unknown reason reads "unknown".
void readStateFile(Mcp& mcp);

} // namespace zund::tamsel

#pragma once
// Command lines through ps and listeners through lsof, for tests that answer those tools from
// fixtures (a fake command runner) instead of reading the process table.

#include "platform/CommandLines.h"
#include "platform/ListeningSockets.h"
#include "process/Shell.h"
#include "workspace/Listening.h"

struct ToolRoads {
    ToolRoads() {
        platform::CommandLines::install(&commands);
        platform::ListeningSockets::install(&listeners);
    }
    ~ToolRoads() {
        platform::CommandLines::install(nullptr);
        platform::ListeningSockets::install(nullptr);
    }
    ToolRoads(const ToolRoads&) = delete;
    ToolRoads& operator=(const ToolRoads&) = delete;

    Shell::PsCommandLines commands;
    Listening::LsofSockets listeners;
};

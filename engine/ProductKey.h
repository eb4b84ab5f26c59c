// The product's registry key under HKEY_LOCAL_MACHINE. The task scripts
// write Version and SetupPath there; the front end reads both to decide
// what to offer, and the engine reads SetupPath for scripts that name no
// install folder.
#pragma once

constexpr const char kProductKey[] = "SOFTWARE\\tamboril";

#pragma once
// The window program's answers to the core's platform interfaces: message boxes for the
// reports and the application's override cursor for the busy cursor.

// Installs both; call once a QApplication exists.
void InstallQtPlatform();
// Returns to the core's built-in message lines and remembered cursor.
void UninstallQtPlatform();

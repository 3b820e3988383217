#pragma once

#include <QString>
#include <functional>

namespace tolva {

// Where tolva.ini lives and where the first run puts the people.
//
// A copy run from a folder of its own (a portable copy) keeps both in the
// program's folder, as it always has. A copy installed where its user may
// not write (/usr/bin) keeps them where a desktop program does:
// $XDG_CONFIG_HOME/tolva and $XDG_DATA_HOME/tolva.
struct SettingsLocation {
    QString settingsFolder;    // holds tolva.ini; never ends with '/'
    QString defaultDataFolder; // DataFolder of the first run, and of a file without that line
    bool portable = true;      // both are the program's folder
};

// Everything the choice depends on, gathered once so tests can set each part.
struct LocationInputs {
    QString programFolder;
    QString home;          // the user's home folder
    QString xdgConfigHome; // $XDG_CONFIG_HOME as set: may be empty or relative, then unused
    QString xdgDataHome;   // $XDG_DATA_HOME likewise
    // True when the user may create files in the folder. The default asks
    // the file system with the process's effective ids.
    std::function<bool(const QString& folder)> canWriteIn;

    static LocationInputs fromEnvironment(const QString& programFolder);
};

// True when a file can be created in folder by this process's effective
// user (write and search permission, on a file system mounted writable).
bool canCreateFilesIn(const QString& folder);

// True when the program sits in the bin folder of an installed tree, told by
// the menu entry that the installation puts beside it
// (<prefix>/share/applications/tolva.desktop).
bool isInstalledTree(const QString& programFolder);

// The choice, without touching the disk beyond looking:
//  - tolva.ini in the program's folder: portable;
//  - else a program folder the user can write, outside an installed tree:
//    portable;
//  - else installed: $XDG_CONFIG_HOME/tolva (default ~/.config/tolva) and
//    $XDG_DATA_HOME/tolva (default ~/.local/share/tolva).
// An installed tree is never written into, even by a user who could (root,
// or a prefix inside the user's home): the settings and the people would
// otherwise land among the programs and outlive an uninstall.
SettingsLocation chooseSettingsLocation(const LocationInputs& inputs);

// chooseSettingsLocation for this process; for an installed copy the two
// folders are created when missing. A folder that cannot be created is
// logged and left to the first write there, which tells the user.
SettingsLocation settingsLocation(const QString& programFolder);

} // namespace tolva

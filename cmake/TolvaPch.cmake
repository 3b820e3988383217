# Precompiled headers. Parsing Qt's headers is most of the time of a small
# file's compile, so each group of targets that share their compile flags
# (the same Qt modules, so the same QT_*_LIB definitions) parses them once:
#   core     tolva_core, tolva_benchgen's flags differ only in include paths
#   gui      tolva_gui and tolva_app
#   test     the tests that link the core alone (tolva_testsupport_core)
#   testgui  the tests that link the windows
# A target reuses the group's header with REUSE_FROM; a compiler that finds
# the flags differ rejects it loudly (-Winvalid-pch under -Werror), so a
# mismatch breaks the build rather than slowing it. TOLVA_PCH=OFF turns all
# of it off (the code includes what it uses either way).

set(TOLVA_PCH_CORE
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
  <QLoggingCategory> <QObject> <QSet> <QString> <QStringList> <QVariant>
  <sqlite3.h> <functional> <memory> <optional> <vector>)
set(TOLVA_PCH_WIDGETS
  <QAction> <QApplication> <QCloseEvent> <QLabel> <QLineEdit> <QPainter>
  <QPlainTextEdit> <QPushButton> <QScreen> <QWidget>)
set(TOLVA_PCH_TEST <QtTest> <QSignalSpy>)

# tolva_pch(<target> <group>): <target> makes the group's header.
function(tolva_pch target group)
  if(NOT TOLVA_PCH)
    return()
  endif()
  set(headers ${TOLVA_PCH_CORE})
  if(group STREQUAL "gui" OR group STREQUAL "testgui")
    list(APPEND headers ${TOLVA_PCH_WIDGETS})
  endif()
  if(group STREQUAL "test" OR group STREQUAL "testgui")
    list(APPEND headers ${TOLVA_PCH_TEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# tolva_pch_reuse(<target> <from>): <target> compiles with <from>'s header.
function(tolva_pch_reuse target from)
  if(TOLVA_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

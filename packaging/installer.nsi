; Hushden-Setup.exe: a per-user installer, no administrator rights needed. It copies
; the packaged folder into %LOCALAPPDATA%\Programs\Hushden and starts Hushden, which
; lists itself among the installed apps; the program's own uninstall command is the
; way out, so the installer writes no uninstall entry of its own.
; makensis -DSOURCE=<packaged folder> -DOUTFILE=<setup.exe> -DVERSION=<x.y>
; A 64-bit installer for the 64-bit program (and Wine prefixes without 32-bit support).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

Name "Hushden"
Caption "Hushden ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Hushden"
ShowInstDetails nevershow
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "Hushden"
VIAddVersionKey "FileDescription" "Hushden Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

Page instfiles

; A running Hushden holds its program file open: it is asked to quit first, with the
; message its uninstaller sends (QUIT_REQUEST_MSG to its tray window), and waited for
; (checks every 400 ms, about ten seconds in all). A copy in a session refuses; then
; the installer says so and ends without touching a file. Exit codes (also with /S):
; 0 installed, 2 a running Hushden did not quit (nothing changed), 3 its program file
; stayed in use (nothing changed).
!define TRAY_WINDOW_CLASS "RoomTrayWindowClass"
!define QUIT_REQUEST_MSG 0x8003
!define QUIT_WAIT_MS 400
!define QUIT_WAIT_TRIES 25
!define STILL_RUNNING "Hushden is still running. End the session, then quit Hushden from its tray icon, and try again."

Function .onInit
  StrCpy $R1 0  ; checks made
  StrCpy $R2 0  ; the window last asked
  ask:
    FindWindow $R0 "${TRAY_WINDOW_CLASS}"
    StrCmp $R0 0 gone
    StrCmp $R0 $R2 +3
      SendMessage $R0 ${QUIT_REQUEST_MSG} 0 0 /TIMEOUT=2000
      StrCpy $R2 $R0
    IntCmp $R1 ${QUIT_WAIT_TRIES} busy
    Sleep ${QUIT_WAIT_MS}
    IntOp $R1 $R1 + 1
    Goto ask
  busy:
    MessageBox MB_OK|MB_ICONEXCLAMATION "${STILL_RUNNING}" /SD IDOK
    SetErrorLevel 2
    Quit
  gone:
  ; The program file is free once the process has ended, a moment after its window.
  StrCpy $R1 0
  free:
    IfFileExists "$INSTDIR\Hushden.exe" 0 done
    ClearErrors
    FileOpen $R0 "$INSTDIR\Hushden.exe" a
    IfErrors 0 +3
      IntCmp $R1 ${QUIT_WAIT_TRIES} locked
      Goto wait
    FileClose $R0
    Goto done
  wait:
    Sleep ${QUIT_WAIT_MS}
    IntOp $R1 $R1 + 1
    Goto free
  locked:
    MessageBox MB_OK|MB_ICONEXCLAMATION "${STILL_RUNNING}" /SD IDOK
    SetErrorLevel 3
    Quit
  done:
FunctionEnd

Section "Hushden"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE}/Hushden.exe"
  SetOutPath "$INSTDIR\_internal"
  File /r "${SOURCE}/_internal/*"
SectionEnd

Function .onInstSuccess
  Exec '"$INSTDIR\Hushden.exe"'
FunctionEnd

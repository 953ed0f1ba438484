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

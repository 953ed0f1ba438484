# Typing into the toolkit's entries with real key presses reaches them, and the
# masked entry shows "*" on screen (the screenshot is kept for a look).
bash "$ROOT/tests/e2e/lib/gallery_typing.sh" "$BUILD/win/bin" "$BUILD/screenshots/gallery-typed.png"

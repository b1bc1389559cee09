# The editor's assets by file name, for every build that makes or packs them: the pictures (drawn
# by tools/assetgen, at double resolution only), the logo (assets/logo.svg) and the font.
set(VESK_ASSET_PICTURES bg title knob50 switch2 knob70-1st knob70-2nd)
set(VESK_ASSET_FILE_NAMES)
foreach(picture ${VESK_ASSET_PICTURES})
  list(APPEND VESK_ASSET_FILE_NAMES ${picture}@2x.png)
endforeach()
list(APPEND VESK_ASSET_FILE_NAMES logo.svg Roboto-Regular.ttf)

# The one rule between the layers: an include points down, never up or sideways.
#   biorhythm -> terminal -> driver -> driver/hardware (the virtual PC) ; common under all of them
#   session wires them together; session/session_state.h (the one session record) and
#   session/closing.h (the closing sequence, the one seam back up) are shared by all above the
#   driver. Only driver/ includes driver/hardware/, and only its top headers. The services the
#   virtual PC implements for the layers above are declared once, in the driver's headers the PC
#   may include (pc_services).
# Run as: cmake -DROOT=<source dir> -P check_layers.cmake ; a wrong-way include fails it.
if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT not set")
endif()

set(shared_session "session/session_state.h|session/closing.h")
set(driver_top "driver/[a-z_0-9]+\\.h")
set(hardware_top "driver/hardware/[a-z_0-9]+\\.h")
set(pc_services "driver/(local_console|sysop_socket|machine|door_clock)\\.h")

# folder of the including file -> what it may include (a regular expression on the path)
set(rule_common "^common/")
# hardware.h answers the driver's fast path from the bus's own records: the one header of a room
# that a top header includes.
set(rule_hardware_top "^(${pc_services}$|driver/hardware/[a-z_0-9]+\\.h|driver/hardware/devices/bus_short_path\\.h)$")
set(rule_hardware_console "^(${pc_services}$|driver/hardware/[a-z_0-9]+\\.h|driver/hardware/(console|mainboard)/|common/)")
# The devices reach the line only through the port a UART registers with (devices/uart_port.h)
# and the line's waits the bus asks for.
set(rule_hardware_devices "^(${pc_services}$|driver/hardware/[a-z_0-9]+\\.h|driver/hardware/(devices|mainboard)/|driver/hardware/line/line_waits\\.h$|common/)")
set(rule_hardware_line "^(${pc_services}$|driver/hardware/[a-z_0-9]+\\.h|driver/hardware/(devices|line|mainboard)/|driver/hardware/console/cp437\\.h|common/)")
set(rule_hardware_mainboard "^(${pc_services}$|driver/hardware/[a-z_0-9]+\\.h|driver/hardware/(console|devices|line|mainboard)/|common/)")
set(rule_hardware_testing "^(${pc_services}$|driver/hardware/|common/)")
set(rule_driver "^(${driver_top}|${hardware_top}|common/)$")
set(rule_session_state "^(common/|session/session_state\\.h)")
set(rule_terminal "^(terminal/|${driver_top}$|common/|(${shared_session})$)")
set(rule_biorhythm "^(biorhythm/|terminal/|${driver_top}$|common/|(${shared_session})$)")
set(rule_session "^(session/|biorhythm/|terminal/|${driver_top}$|common/)")

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/common/*.h" "${ROOT}/common/*.cpp" "${ROOT}/driver/*.h" "${ROOT}/driver/*.cpp"
  "${ROOT}/terminal/*.h" "${ROOT}/terminal/*.cpp" "${ROOT}/biorhythm/*.h" "${ROOT}/biorhythm/*.cpp"
  "${ROOT}/session/*.h" "${ROOT}/session/*.cpp")

set(faults "")
foreach(source IN LISTS sources)
  if(source MATCHES "^common/")
    set(rule "${rule_common}")
  elseif(source MATCHES "^driver/hardware/testing/")
    set(rule "${rule_hardware_testing}")
  elseif(source MATCHES "^driver/hardware/console/")
    set(rule "${rule_hardware_console}")
  elseif(source MATCHES "^driver/hardware/devices/")
    set(rule "${rule_hardware_devices}")
  elseif(source MATCHES "^driver/hardware/line/")
    set(rule "${rule_hardware_line}")
  elseif(source MATCHES "^driver/hardware/mainboard/")
    set(rule "${rule_hardware_mainboard}")
  elseif(source MATCHES "^driver/hardware/[a-z_0-9]+\\.(h|cpp)$")
    set(rule "${rule_hardware_top}")
  elseif(source MATCHES "^driver/")
    set(rule "${rule_driver}")
  elseif(source MATCHES "^session/session_state\\.(h|cpp)$")
    set(rule "${rule_session_state}")
  elseif(source MATCHES "^terminal/")
    set(rule "${rule_terminal}")
  elseif(source MATCHES "^biorhythm/")
    set(rule "${rule_biorhythm}")
  else()
    set(rule "${rule_session}")
  endif()
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    if(NOT included MATCHES "${rule}")
      string(APPEND faults "  ${source} includes ${included}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes that point the wrong way between the layers:\n${faults}")
endif()

# Runs of morlo against `morlo serve` over loopback: the server is a Linux
# morlo (this build's; in the Windows build the Linux build's, so that the
# Windows client runs under Wine against the Linux server), the client the
# morlo under test. served_run.sh starts and stops the server.
if(CMAKE_CROSSCOMPILING)
  set(MORLO_NATIVE_MORLO ${PROJECT_SOURCE_DIR}/build/linux/tools/morlo/morlo CACHE FILEPATH
    "a Linux morlo whose serve command the Windows client is run against")
  set(served_server ${MORLO_NATIVE_MORLO})
  set(scripted_server ${PROJECT_SOURCE_DIR}/build/linux/tests/remote/scripted_server)
else()
  set(served_server $<TARGET_FILE:morlo>)
  set(scripted_server $<TARGET_FILE:scripted_server>)
endif()

# morlo_served_test(NAME STATUS [PROTOCOL rbb|xvc] [BOARD file] [SIGNAL signal AFTER seconds WITHIN seconds]
#                   [INTERRUPT seconds WITHIN seconds] [TIME_LIMIT seconds] [SCRIPT server-arg ...]
#                   ARGS ... EXPECT regex ...)
# SCRIPT: the server is the scripted one (tests/remote/scripted_server.cpp), told these arguments.
# INTERRUPT: the client gets Ctrl-C (SIGINT) that many seconds after it
# connected, and the server must then serve the next client.
function(morlo_served_test name status)
  cmake_parse_arguments(run "" "SIGNAL;AFTER;WITHIN;PROTOCOL;BOARD;TIME_LIMIT;INTERRUPT" "ARGS;EXPECT;SCRIPT" ${ARGN})
  if(NOT run_PROTOCOL)
    set(run_PROTOCOL rbb)
  endif()
  if(NOT run_BOARD)
    set(run_BOARD ${boards}/default.toml)
  endif()
  set(server ${served_server})
  if(run_SCRIPT)
    set(server ${scripted_server})
  endif()
  set(options --server ${server} --board ${run_BOARD} --protocol ${run_PROTOCOL} --status ${status})
  foreach(argument IN LISTS run_SCRIPT)
    list(APPEND options --server-arg ${argument})
  endforeach()
  if(run_TIME_LIMIT)
    list(APPEND options --time-limit ${run_TIME_LIMIT})
  endif()
  foreach(pattern IN LISTS run_EXPECT)
    list(APPEND options --expect ${pattern})
  endforeach()
  if(run_SIGNAL)
    list(APPEND options --signal ${run_SIGNAL} --after ${run_AFTER} --within ${run_WITHIN})
  endif()
  if(run_INTERRUPT)
    list(APPEND options --interrupt ${run_INTERRUPT} --within ${run_WITHIN})
  endif()
  add_test(NAME tool.served.${name}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/served_run.sh ${options} -- ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:morlo> ${run_ARGS})
  set_tests_properties(tool.served.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
endfunction()

set(remote --target rbb://127.0.0.1:@PORT@)
# remote_bitbang carries no clock: every try "passes" at the wire's own pace,
# so the verdict says the clock was not tested and names no clock.
morlo_served_test(connect_default 0 ARGS connect ${remote}
  EXPECT "target +rbb://127\\.0\\.0\\.1:[0-9]+" "instruction path +17 bits" "data path +3 bits"
         "its \\[target\\] table is not used" "final clock +10.375 MHz" "Result: code 0: success"
         "Verdict: sound \\(exit status 0\\)\n  fastest pass +not tested: this wire has no clock\n  lowest failure +not tested: this wire has no clock\n  chosen clock +not tested: this wire has no clock\n")
morlo_served_test(connect_default_json 0 ARGS connect ${remote} --json
  EXPECT "\"instruction_path_bits\": 17" "\"data_path_bits\": 3" "\"code\": 0" "\"status\": \"sound\""
         "\"headline\": \"sound \\(the clock was not tested: this wire has no clock\\)\""
         "\"fastest_pass\": null,\n *\"lowest_failure\": null,\n *\"chosen\": null,\n *\"rule\": \"not_tested\"")
morlo_served_test(scan_default 0 ARGS scan ${remote} --json EXPECT "\"device_count\": 3" "\"status\": \"chain_read\"")
morlo_served_test(clock_specific 0 ARGS clock ${remote} --set KOVIT.TCLK_PROGRAM=specific
  EXPECT "clock setting kept +500 kHz \\(-1,0\\) \\(no effect on the wire\\)" "Result: code 0: success"
         "Verdict: clock programmed" "programmed +kept by the controller, this wire has no clock: slot 0")

# A server whose device's BYPASS captures a stale bit (as some instruction-set
# simulators serve it): the scan reads its device, IDCODE and instruction length.
morlo_served_test(scan_stale_bypass 0 BOARD ${broken}/stale_bypass.toml ARGS scan ${remote} ${broken}/stale_bypass.toml
  EXPECT "devices +1, from the data path" "\n  0 +0x1BA01477 +0x23B +0xBA01 +1 +5 +0x01\n"
         "departure: device 0: its BYPASS register captured 1" "Verdict: chain read \\(exit status 0\\)")

# Faults of the server while a long connect runs (scans of 524288 bits, a
# slow climb): killed, the client ends at once with the lost connection;
# stalled, it ends after its progress timeout. Either way the library takes
# the client's failure as a failed data test (its own code), and the report
# names the connection's failure.
set(long_connect connect ${remote} --set KOVIT.TCLK_SCAN_BITS=524288 --set KOVIT.TCLK_ADVANCE=1)
morlo_served_test(server_killed 1 SIGNAL KILL AFTER 0.3 WITHIN 10 ARGS ${long_connect} --progress-timeout 20
  EXPECT "Result: code -50[0-9]" "Verdict: WIRE BROKEN" "problem +the connection to rbb://127\\.0\\.0\\.1:[0-9]+ failed"
         "note: 127\\.0\\.0\\.1:[0-9]+: the (server ended the connection|connection was reset).* after [0-9]+ bytes sent")
morlo_served_test(server_stalled 1 SIGNAL STOP AFTER 0.3 WITHIN 10 ARGS ${long_connect} --progress-timeout 1
  EXPECT "Result: code -50[0-9]"
         "note: 127\\.0\\.0\\.1:[0-9]+: no byte moved for 1000 ms \\(the progress timeout\\) after [0-9]+ bytes sent")

# Hostile servers (the scripted one): a reply byte nobody asked for, before the
# first reply, mid-stream and after the last of the scan's 241842, fails the
# wire and the run instead of shifting every reply after it; a server that
# trickles one byte per 100 ms meets the run's deadline.
set(unrequested "note: 127\\.0\\.0\\.1:[0-9]+: 1 unrequested bytes after reply [0-9]+"
                "problem +the connection to rbb://127\\.0\\.0\\.1:[0-9]+ failed")
morlo_served_test(unrequested_before_the_first_reply 1 TIME_LIMIT 20 SCRIPT --surplus-after 0 ARGS scan ${remote}
  EXPECT ${unrequested})
morlo_served_test(unrequested_mid_stream 1 TIME_LIMIT 20 SCRIPT --surplus-after 240000 ARGS scan ${remote}
  EXPECT ${unrequested})
morlo_served_test(unrequested_after_the_last_reply 1 TIME_LIMIT 20 SCRIPT --surplus-after 241842 ARGS scan ${remote}
  EXPECT ${unrequested} "1 unrequested bytes after reply 241842 ")
morlo_served_test(trickle_meets_the_deadline 1 TIME_LIMIT 10 SCRIPT --pace-ms 100 ARGS scan ${remote} --deadline 2
  EXPECT "code -9306: the run's deadline passed while it waited for the remote_bitbang server"
         "note: 127\\.0\\.0\\.1:[0-9]+: the run's deadline passed after [0-9]+ bytes sent")

# Ctrl-C in the middle of the long connect: the wire ends its request, the
# run ends with exit status 130 and says at which step, and the server serves
# the next client.
morlo_served_test(connect_interrupted 130 INTERRUPT 1 WITHIN 10 ARGS ${long_connect}
  EXPECT "Verdict: INTERRUPTED \\(exit status 130\\)"
         "problem +the run was interrupted \\(Ctrl-C or SIGTERM\\) at slot 2 ConnectScanPath, (try [0-9]+ \\([a-z]+\\) at |path measurement|calibration pass)"
         "note: 127\\.0\\.0\\.1:[0-9]+: the run was interrupted after [0-9]+ bytes sent")

# Without a server, and with targets that are not one.
morlo_tool_test(remote_refused 1 ARGS connect --target rbb://127.0.0.1:1
  EXPECT "Verdict: TARGET UNREACHABLE" "code -9300: the remote_bitbang server could not be reached" "127\\.0\\.0\\.1:1: connection refused")
morlo_tool_test(remote_bad_target 2 ARGS connect --target tcp://127.0.0.1:5555 EXPECT "expected rbb://HOST:PORT")
morlo_tool_test(remote_bad_port 2 ARGS clock --target rbb://127.0.0.1:70000 EXPECT "port must be a number from 1 to 65535")
morlo_tool_test(remote_with_fault 2 ARGS connect --target rbb://127.0.0.1:5555 --fault 47=-5
  EXPECT "--fault changes the simulated board")
morlo_tool_test(serve_bad_address 2 ARGS serve --listen 300.1.2.3 EXPECT "cannot listen on 300\\.1\\.2\\.3:0")
morlo_tool_test(serve_no_devices 2 ARGS serve ${broken}/no_devices.toml EXPECT "no_devices.toml: the board has no devices to serve")

# Over XVC: the clock search sets the served board's TCK, so the connect
# finds the board's limit of 11 MHz (the fastest pass at or below it, the
# lowest failure above it) and names the clock the server set.
set(xvc --target xvc://127.0.0.1:@PORT@)
morlo_served_test(xvc_connect 0 PROTOCOL xvc ARGS connect ${xvc}
  EXPECT "target +xvc://127\\.0\\.0\\.1:[0-9]+" "instruction path +17 bits"
         "fastest pass +11 MHz \\(3,24\\) programmed, TCK 10.989011 MHz on the wire"
         "lowest failure +11.125 MHz \\(3,25\\) programmed, TCK 11.1111111 MHz on the wire"
         "chosen clock +9.875 MHz \\(3,15\\) programmed, TCK 9.80392157 MHz on the wire"
         "TCK on the wire +9.80392157 MHz" "Verdict: sound")
morlo_served_test(xvc_connect_json 0 PROTOCOL xvc ARGS connect ${xvc} --json
  EXPECT "\"wire_clock_hz\": 9803921.56862745" "\"chosen\": 9803921.56862745" "\"code\": 0")
morlo_served_test(xvc_server_killed 1 PROTOCOL xvc SIGNAL KILL AFTER 0.3 WITHIN 10
  ARGS connect ${xvc} --set KOVIT.TCLK_SCAN_BITS=524288 --set KOVIT.TCLK_ADVANCE=1 --progress-timeout 20
  EXPECT "Result: code -50[0-9]" "problem +the connection to xvc://127\\.0\\.0\\.1:[0-9]+ failed"
         "note: 127\\.0\\.0\\.1:[0-9]+: the (server ended the connection|connection was reset).* after [0-9]+ bytes sent")
morlo_tool_test(xvc_refused 1 ARGS connect --target xvc://127.0.0.1:1
  EXPECT "code -9320: the XVC server could not be reached" "127\\.0\\.0\\.1:1: connection refused")
morlo_tool_test(xvc_bad_target 2 ARGS scan --target xvc://[::1 EXPECT "expected rbb://HOST:PORT or xvc://HOST.:PORT.")
morlo_tool_test(serve_bad_protocol 2 ARGS serve --protocol jtag EXPECT "--protocol")

# Served boards look as they do locally: the chain view of every example
# board and of a six-device board, and the connect's verdict (clock_off
# aside: no remote wire carries the controller's clock measurement, which is
# what finds that board's clock off). remote_bitbang carries no clock, so its
# connect is compared on boards whose search the clock cannot tell apart.
if(NOT CMAKE_CROSSCOMPILING)
  set(six_devices ${PROJECT_SOURCE_DIR}/tests/interop/six_devices.toml)
  set(xvc_scan_boards ${boards}/clock_off.toml ${boards}/default.toml ${boards}/dot7.toml ${boards}/stuck_path.toml
      ${six_devices})
  set(xvc_connect_boards ${boards}/default.toml ${boards}/dot7.toml ${boards}/stuck_path.toml ${six_devices})
  set(rbb_scan_boards ${xvc_scan_boards})
  set(rbb_connect_boards ${boards}/dot7.toml ${boards}/stuck_path.toml ${six_devices})
  foreach(protocol rbb xvc)
    foreach(command scan connect)
      add_test(NAME tool.served_agrees.${protocol}_${command}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/served_agrees.sh $<TARGET_FILE:morlo> ${protocol} ${command}
                ${${protocol}_${command}_boards})
      set_tests_properties(tool.served_agrees.${protocol}_${command} PROPERTIES TIMEOUT 300)
    endforeach()
  endforeach()
endif()

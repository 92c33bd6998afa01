# Makes one installed manual page: fills in the template's @...@ words and compresses it.
#
#   cmake -DIN=page.1.in -DOUT=page.1 -DVERSION=1.2.3 [-DCLI=path/to/vantle-cli] -P MakeManPage.cmake
#
# With CLI, the COMMANDS and OPTIONS sections (@VANTLE_CLI_COMMANDS@, @VANTLE_CLI_OPTIONS@) are
# made from what the built program's --help prints, so they always list exactly the commands
# and options it has. Writes OUT and OUT.gz.

cmake_minimum_required(VERSION 3.25)

# Text for roff: backslashes and minus signs escaped, a leading control character defused.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    string(PREPEND text "\\&")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A command's synopsis or an option: the command's name and the options in bold, the
# placeholders (FILE, VALUE, one|two) in italics, the brackets and bars around them plain.
# (Word by word with string(), not as a CMake list, in which brackets would keep ";" apart.)
function(roff_words text out)
  set(result "")
  set(separator "")
  set(name "")
  string(STRIP "${text}" rest)
  while(NOT rest STREQUAL "")
    string(REGEX MATCH "^[^ ]+" word "${rest}")
    string(LENGTH "${word}" length)
    string(SUBSTRING "${rest}" ${length} -1 rest)
    string(STRIP "${rest}" rest)
    set(lead "")
    set(trail "")
    while(word MATCHES "^([[(])(.*)$")
      string(APPEND lead "${CMAKE_MATCH_1}")
      set(word "${CMAKE_MATCH_2}")
    endwhile()
    while(word MATCHES "^(.*)([]),])$")
      string(PREPEND trail "${CMAKE_MATCH_2}")
      set(word "${CMAKE_MATCH_1}")
    endwhile()

    if(result STREQUAL "" AND word MATCHES "^[a-z][a-z0-9-]*$")
      set(name "${word}")                      # the command, wherever it is named again
    endif()
    set(bold FALSE)
    if(word MATCHES "^-" OR (NOT name STREQUAL "" AND word STREQUAL name))
      set(bold TRUE)
    endif()
    roff_text("${word}" word)
    if(bold)
      set(word "\\fB${word}\\fR")
    elseif(word MATCHES "[A-Za-z0-9]")
      string(REPLACE "|" "\\fR|\\fI" word "${word}")
      set(word "\\fI${word}\\fR")
    endif()                                    # else "|" between two forms: plain
    string(APPEND result "${separator}${lead}${word}${trail}")
    set(separator " ")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

if(DEFINED CLI AND NOT CLI STREQUAL "")
  execute_process(COMMAND ${CLI} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status
                  ENCODING UTF-8)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} --help failed (${status})")
  endif()
  set(section "")
  set(VANTLE_CLI_COMMANDS "")
  set(VANTLE_CLI_OPTIONS "")
  # Line by line (not as a CMake list, which a ";" or a "[" in the text would upset).
  while(NOT help STREQUAL "")
    string(FIND "${help}" "\n" end)
    if(end EQUAL -1)
      set(line "${help}")
      set(help "")
    else()
      string(SUBSTRING "${help}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${help}" ${end} -1 help)
    endif()
    if(line STREQUAL "Commands:")
      set(section commands)
    elseif(line STREQUAL "Options:")
      set(section options)
    elseif(line STREQUAL "")
      set(section "")
    elseif(section STREQUAL "commands")
      if(line MATCHES "^      +(.*)$")          # the explanation, under its command
        roff_text("${CMAKE_MATCH_1}" text)
        string(APPEND VANTLE_CLI_COMMANDS "${text}\n")
      elseif(line MATCHES "^  ([^ ].*)$")       # the command and its arguments
        roff_words("${CMAKE_MATCH_1}" words)
        string(APPEND VANTLE_CLI_COMMANDS ".TP\n${words}\n")
      endif()
    elseif(section STREQUAL "options")
      if(line MATCHES "^  (-[^ ]*( [^ ]+)*)  +(.*)$")   # the option, blanks, its explanation
        roff_words("${CMAKE_MATCH_1}" words)
        roff_text("${CMAKE_MATCH_3}" text)
        string(APPEND VANTLE_CLI_OPTIONS ".TP\n${words}\n${text}\n")
      elseif(line MATCHES "^  (-.*)$")                  # an option without an explanation
        roff_words("${CMAKE_MATCH_1}" words)
        string(APPEND VANTLE_CLI_OPTIONS ".TP\n${words}\n")
      elseif(line MATCHES "^ +(.*)$")                   # the explanation goes on
        roff_text("${CMAKE_MATCH_1}" text)
        string(APPEND VANTLE_CLI_OPTIONS "${text}\n")
      endif()
    endif()
  endwhile()
  if(VANTLE_CLI_COMMANDS STREQUAL "" OR VANTLE_CLI_OPTIONS STREQUAL "")
    message(FATAL_ERROR "no commands or options found in the output of ${CLI} --help")
  endif()
  string(REGEX REPLACE "\n$" "" VANTLE_CLI_COMMANDS "${VANTLE_CLI_COMMANDS}")
  string(REGEX REPLACE "\n$" "" VANTLE_CLI_OPTIONS "${VANTLE_CLI_OPTIONS}")
endif()

configure_file("${IN}" "${OUT}" @ONLY)
# gzip -n: no name or time in the header, so the same page compresses to the same bytes.
execute_process(COMMAND gzip -9 -n -c "${OUT}" OUTPUT_FILE "${OUT}.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed for ${OUT}")
endif()

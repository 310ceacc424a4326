# Checks every #include of the source tree against the layering table of
# docs/ARCHITECTURE.md: a folder may include itself and the folders its row names,
# and only the outside headers its row allows ("standard": the C++ standard
# library; "system": any header without a Qt prefix; "Qt": Qt's headers too).
# Run as: cmake -DROOT=<source tree> -P check_layering.cmake
# Fails with one line per include outside the table.

cmake_minimum_required(VERSION 3.24)  # GLOB_RECURSE follows no symbolic links

if(NOT ROOT)
  message(FATAL_ERROR "layering: ROOT (the source tree) is not set")
endif()
set(doc ${ROOT}/docs/ARCHITECTURE.md)
if(NOT EXISTS ${doc})
  message(FATAL_ERROR "layering: ${doc} is missing")
endif()

# The C++ standard library's headers, the C compatibility ones included.
set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
  climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
  filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
  istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional
  ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
  sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)

# Read the table: rows "| `folder/` | `a/` `b/` | kind |" between the markers.
file(STRINGS ${doc} lines)
set(in_table FALSE)
set(folders "")
foreach(line IN LISTS lines)
  if(line MATCHES "<!-- layering:begin -->")
    set(in_table TRUE)
    continue()
  elseif(line MATCHES "<!-- layering:end -->")
    set(in_table FALSE)
  endif()
  if(NOT in_table OR NOT line MATCHES "^\\| `([^`]+)` \\|([^|]*)\\|([^|]*)\\|")
    continue()
  endif()
  set(folder ${CMAKE_MATCH_1})
  set(allowed_text ${CMAKE_MATCH_2})
  string(STRIP "${CMAKE_MATCH_3}" kind)
  string(STRIP "${allowed_text}" allowed_text)
  if(allowed_text STREQUAL "*")
    set(allowed "*")
  else()
    string(REGEX MATCHALL "`[^`]+`" allowed "${allowed_text}")
    string(REPLACE "`" "" allowed "${allowed}")
  endif()
  list(APPEND folders ${folder})
  set(allowed_${folder} ${allowed})
  set(kind_${folder} ${kind})
endforeach()
if(NOT folders)
  message(FATAL_ERROR "layering: no table between <!-- layering:begin --> and <!-- layering:end --> in ${doc}")
endif()

# The row of a path: the longest folder of the table that starts it.
function(row_of path out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    string(LENGTH "${best}" best_n)
    if(head STREQUAL folder AND n GREATER best_n)
      set(best ${folder})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Every top-level folder but build folders (which may hold whole system
# trees, such as a Wine prefix) and hidden ones.
file(GLOB tops RELATIVE ${ROOT} ${ROOT}/*)
set(sources "")
foreach(top IN LISTS tops)
  if(NOT IS_DIRECTORY ${ROOT}/${top} OR top MATCHES "^(build|\\.)")
    continue()
  endif()
  file(GLOB_RECURSE found RELATIVE ${ROOT}
    ${ROOT}/${top}/*.h ${ROOT}/${top}/*.hpp ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.cc)
  list(APPEND sources ${found})
endforeach()
set(faults "")
set(checked 0)
foreach(source IN LISTS sources)
  row_of(${source} row)
  if(row STREQUAL "")
    list(APPEND faults "${source}: its folder has no row in the layering table")
    continue()
  endif()
  if(allowed_${row} STREQUAL "*")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(include IN LISTS includes)
    if(include MATCHES "\"([^\"]+)\"")
      set(target ${CMAKE_MATCH_1})
      if(NOT target MATCHES "/" OR target MATCHES "^\\.\\./")
        # Beside the including file (a relative path that leaves the folder is a fault).
        if(target MATCHES "^\\.\\./")
          list(APPEND faults "${source}: includes \"${target}\" by a relative path out of its folder")
        endif()
        continue()
      endif()
      row_of(${target} target_row)
      if(target_row STREQUAL "")
        # A path under the including file's own folder (tests/fakes style) is local.
        get_filename_component(dir ${source} DIRECTORY)
        if(EXISTS ${ROOT}/${dir}/${target})
          continue()
        endif()
        list(APPEND faults "${source}: includes \"${target}\", which is in no folder of the table")
        continue()
      endif()
      list(FIND allowed_${row} ${target_row} found)
      if(found EQUAL -1 AND NOT target_row STREQUAL row)
        list(APPEND faults "${source}: ${row} may not include ${target_row} (\"${target}\")")
      endif()
    elseif(include MATCHES "<([^>]+)>")
      set(target ${CMAKE_MATCH_1})
      set(kind ${kind_${row}})
      if(target MATCHES "^Q" OR target MATCHES "^Qt[A-Za-z]*/")
        if(NOT kind STREQUAL "Qt")
          list(APPEND faults "${source}: ${row} is below the toolkit line and includes <${target}>")
        endif()
      elseif(kind STREQUAL "standard")
        list(FIND standard_headers ${target} found)
        if(found EQUAL -1)
          list(APPEND faults "${source}: ${row} may include only the C++ standard library, not <${target}>")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH faults n)
if(n GREATER 0)
  foreach(fault IN LISTS faults)
    message("${fault}")
  endforeach()
  message(FATAL_ERROR "layering: ${n} include(s) outside the table of docs/ARCHITECTURE.md")
endif()
message("layering: ${checked} files follow the table of docs/ARCHITECTURE.md")

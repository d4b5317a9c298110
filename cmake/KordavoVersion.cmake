# The version a build states: kordavo --version, the man pages, the Debian
# package. It is BASE+<commit time>.<short hash>, the commit time in UTC as
# YYYYMMDDHHMMSS, so that the build of a later commit orders after an
# earlier one in Debian's version order however the source came: a full or
# a shallow clone give the same version, and so does a tarball made by
# `git archive` (cmake/source-commit.txt is filled in by it, see
# .gitattributes). A clone with uncommitted changes adds .dirty<seconds
# from the commit to the build>, which orders after the clean build of its
# commit, after the earlier builds of the same changes and before the next
# commit's; it stays short, so a package's file name stays within Debian's
# 80 characters. A tarball of some other making orders by its newest file:
# BASE+<that file's time>. '+' orders after BASE, '.' after the end.
#   kordavo_version(<version-var> <seconds-var> <base> <source-dir>)
# <seconds-var> is the time the version names, in seconds since the epoch,
# for the dates of the man pages and the changelog (kordavo_utc).

# Seconds since the epoch as UTC text in FORMAT (string(TIMESTAMP) reads
# SOURCE_DATE_EPOCH in place of the clock).
function(kordavo_utc out seconds format)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${seconds})
  string(TIMESTAMP text ${format} UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${out} ${text} PARENT_SCOPE)
endfunction()

function(kordavo_version out secondsOut base source)
  find_program(git_program git)
  set(commit "")
  set(dirty "")
  if(git_program AND EXISTS ${source}/.git)
    execute_process(COMMAND ${git_program} -C ${source} log -1 --format=%ct\ %h
                    OUTPUT_VARIABLE commit RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${git_program} -C ${source} status --porcelain
                    OUTPUT_VARIABLE changes RESULT_VARIABLE statusFailed ERROR_QUIET)
    if(failed OR statusFailed)
      set(commit "")
    elseif(changes)
      set(dirty .dirty)
    endif()
  elseif(EXISTS ${source}/cmake/source-commit.txt)
    file(READ ${source}/cmake/source-commit.txt commit)
    string(STRIP "${commit}" commit)
  endif()

  if(commit MATCHES "^([0-9]+) ([0-9a-f]+)$")
    set(seconds ${CMAKE_MATCH_1})
    if(dirty)
      string(TIMESTAMP now "%s" UTC)
      math(EXPR since "${now} - ${seconds}")
      if(since LESS 0)
        set(since 0)
      endif()
      set(dirty ${dirty}${since})
    endif()
    set(suffix .${CMAKE_MATCH_2}${dirty})
  else()
    # No commit to name: the newest of the source's files.
    file(GLOB_RECURSE files LIST_DIRECTORIES false ${source}/*.cpp ${source}/*.h ${source}/*.in
         ${source}/*.md ${source}/CMakeLists.txt ${source}/*.cmake)
    set(seconds 0)
    foreach(f ${files})
      file(TIMESTAMP ${f} t "%s" UTC)
      if(t GREATER seconds)
        set(seconds ${t})
      endif()
    endforeach()
    set(suffix "")
  endif()
  kordavo_utc(stamp ${seconds} "%Y%m%d%H%M%S")
  set(${out} ${base}+${stamp}${suffix} PARENT_SCOPE)
  set(${secondsOut} ${seconds} PARENT_SCOPE)
endfunction()

# The version a build states: kordavo --version, the man page, the Debian
# package. Built from a git clone it is BASE+git<commits>.g<hash>, so that
# the build of every later commit orders after the earlier ones in Debian's
# version order and apt installs it over them ('+' orders after BASE; '~'
# would order before it). Without git, as from a source tarball, it is BASE.
#   kordavo_version(<out-var> <base> <source-dir>)
function(kordavo_version out base source)
  set(version ${base})
  find_program(git_program git)
  if(git_program AND EXISTS ${source}/.git)
    execute_process(COMMAND ${git_program} -C ${source} rev-list --count HEAD
                    OUTPUT_VARIABLE count RESULT_VARIABLE countFailed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${git_program} -C ${source} rev-parse --short=7 HEAD
                    OUTPUT_VARIABLE hash RESULT_VARIABLE hashFailed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT countFailed AND NOT hashFailed)
      set(version ${base}+git${count}.g${hash})
    endif()
  endif()
  set(${out} ${version} PARENT_SCOPE)
endfunction()

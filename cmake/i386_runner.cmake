# How the i386 build's programs run, its tests and their discovery at build time alike: directly
# where the kernel runs 32-bit programs, otherwise under Debian's qemu-user. Decided by running a
# tiny program, since a kernel built with 32-bit support may still have it switched off at boot.
option(VELTRUM_I386_EMULATOR "Run the i386 programs under qemu-i386 even where the kernel runs them" OFF)

try_run(native_exit_code probe_compiled
    SOURCE_FROM_CONTENT runs_32bit.c "int main(void) { return 0; }"
    NO_CACHE)
if(NOT probe_compiled)
    message(FATAL_ERROR "Can't build a 32-bit program: install g++-multilib")
endif()

if(VELTRUM_I386_EMULATOR)
    set(reason "forced by VELTRUM_I386_EMULATOR")
elseif(NOT native_exit_code EQUAL 0)
    set(reason "the kernel runs no 32-bit programs")
endif()

if(DEFINED reason)
    find_program(VELTRUM_QEMU_I386 qemu-i386)
    if(NOT VELTRUM_QEMU_I386)
        message(FATAL_ERROR "The i386 tests need qemu-i386 (${reason}): install qemu-user")
    endif()
    # A single program, no arguments: test discovery passes it on as one word.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VELTRUM_QEMU_I386})
    set(VELTRUM_TEST_RUNNER "emulated by qemu-i386, ${reason}")
else()
    set(VELTRUM_TEST_RUNNER "native")
endif()

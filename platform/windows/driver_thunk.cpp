// The call thunk that InvokeDriver goes through on 32-bit Windows. It runs on the host's one
// calling thread and the driver never calls back, so one static save area is enough.
#if defined(__i386__)
extern "C" {
void *qv5_thunk_target;
unsigned qv5_thunk_arg_bytes;
void *qv5_thunk_stack;
void *qv5_thunk_return;
}

asm(R"(
    .text
    .globl _qv5_driver_thunk
_qv5_driver_thunk:
    popl  %ecx                        # the caller's return address
    movl  %ecx, _qv5_thunk_return
    movl  %esp, _qv5_thunk_stack      # the arguments, as the caller pushed them
    call  *_qv5_thunk_target          # the entry point sees them exactly as pushed
    movl  _qv5_thunk_stack, %esp      # whether or not the entry point popped them
    addl  _qv5_thunk_arg_bytes, %esp  # then popped as a __stdcall callee does
    jmp   *_qv5_thunk_return
)");
#endif

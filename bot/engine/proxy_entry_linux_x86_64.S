// Entry stubs of the lookup and release detours: they jump on, so the system sees its caller's return address.
    .text

    .globl bot_lookup_entry
    .hidden bot_lookup_entry
    .type bot_lookup_entry, @function
bot_lookup_entry:
    .cfi_startproc
    endbr64
    push %rdi
    .cfi_adjust_cfa_offset 8
    push %rsi
    .cfi_adjust_cfa_offset 8
    sub $24, %rsp
    .cfi_adjust_cfa_offset 24
    movq $0, (%rsp)
    mov %rsp, %rdx
    call bot_route_lookup
    .cfi_remember_state
    test %rax, %rax
    jz 1f
    add $24, %rsp
    .cfi_adjust_cfa_offset -24
    pop %rsi
    .cfi_adjust_cfa_offset -8
    pop %rdi
    .cfi_adjust_cfa_offset -8
    jmp *%rax
1:
    .cfi_restore_state
    mov (%rsp), %rax
    add $24, %rsp
    .cfi_adjust_cfa_offset -24
    pop %rsi
    .cfi_adjust_cfa_offset -8
    pop %rdi
    .cfi_adjust_cfa_offset -8
    ret
    .cfi_endproc
    .size bot_lookup_entry, . - bot_lookup_entry

    .globl bot_release_entry
    .hidden bot_release_entry
    .type bot_release_entry, @function
bot_release_entry:
    .cfi_startproc
    endbr64
    push %rdi
    .cfi_adjust_cfa_offset 8
    call bot_route_release
    pop %rdi
    .cfi_adjust_cfa_offset -8
    jmp *%rax
    .cfi_endproc
    .size bot_release_entry, . - bot_release_entry

    .section .note.GNU-stack, "", @progbits

// Test targets for the detour tests: functions whose first instructions are
// known byte for byte. Each takes rdi and answers in rax (System V).
        .intel_syntax noprefix
        .text

        .macro target name
        .p2align 5
        .globl \name
        .type \name, @function
\name:
        .endm

// 5 + 4 + 3 bytes: rdi + 0x33
target dt_five_four_three
        .byte 0xB8, 0x11, 0x00, 0x00, 0x00      // mov eax, 0x11
        .byte 0x48, 0x83, 0xC0, 0x22            // add rax, 0x22
        .byte 0x48, 0x01, 0xF8                  // add rax, rdi
        ret
        int3

// 5 + 4 + 7 bytes: rdi + 0x133
target dt_five_four_seven
        .byte 0xB8, 0x11, 0x00, 0x00, 0x00
        .byte 0x48, 0x83, 0xC0, 0x22
        .byte 0x48, 0x81, 0xC0, 0x00, 0x01, 0x00, 0x00   // add rax, 0x100
        .byte 0x48, 0x01, 0xF8
        ret
        int3

// end-branch marker + 4 + 8 bytes: 2 * (rdi + 5) + 0x100
target dt_marker_four_eight
        .byte 0xF3, 0x0F, 0x1E, 0xFA
        .byte 0x48, 0x83, 0xC7, 0x05            // add rdi, 5
        .byte 0x48, 0x8D, 0x84, 0x3F, 0x00, 0x01, 0x00, 0x00   // lea rax, [rdi + rdi + 0x100]
        ret
        int3

// the 32-bit marker form, same body
target dt_marker_fb
        .byte 0xF3, 0x0F, 0x1E, 0xFB
        .byte 0x48, 0x83, 0xC7, 0x05
        .byte 0x48, 0x8D, 0x84, 0x3F, 0x00, 0x01, 0x00, 0x00
        ret
        int3

// a short conditional branch among the first 12 bytes: 99 for 0, else rdi + 8
target dt_short_jcc
        .byte 0x48, 0x83, 0xFF, 0x00            // cmp rdi, 0
        .byte 0x74, 0x09                        // je 1f
        .byte 0x48, 0x8D, 0x47, 0x07            // lea rax, [rdi + 7]
        .byte 0x48, 0x83, 0xC0, 0x01            // add rax, 1
        ret
1:      .byte 0xB8, 0x63, 0x00, 0x00, 0x00      // mov eax, 99
        ret
        int3

// jrcxz, which has no 32-bit form: 0 for 0, else rdi + 0x11
target dt_jrcxz
        .byte 0x48, 0x89, 0xF9                  // mov rcx, rdi
        .byte 0xE3, 0x09                        // jrcxz 1f
        .byte 0x48, 0x8D, 0x47, 0x01            // lea rax, [rdi + 1]
        .byte 0x48, 0x83, 0xC0, 0x10            // add rax, 0x10
        ret
1:      .byte 0x31, 0xC0                        // xor eax, eax
        ret
        int3

// a RIP-relative load: dt_value + rdi + 1
target dt_rip_load
        .byte 0x48, 0x8B, 0x05                  // mov rax, [rip + dt_value]
        .long dt_value - . - 4
        .byte 0x48, 0x01, 0xF8                  // add rax, rdi
        .byte 0x48, 0x83, 0xC0, 0x01            // add rax, 1
        ret
        int3

// a 64-bit immediate: 0x123456789 + rdi
target dt_movabs
        .byte 0x48, 0xB8                        // movabs rax, 0x123456789
        .quad 0x123456789
        .byte 0x48, 0x01, 0xF8                  // add rax, rdi
        ret
        int3

// a call with a 32-bit displacement: 100 + rdi
target dt_call_rel32
        .byte 0x48, 0x83, 0xEC, 0x08            // sub rsp, 8
        .byte 0xE8                              // call dt_helper
        .long dt_helper - . - 4
        .byte 0x48, 0x01, 0xF8                  // add rax, rdi
        .byte 0x48, 0x83, 0xC4, 0x08            // add rsp, 8
        ret
        int3

// a conditional branch with a 32-bit displacement: 42 for 0, else 1 + rdi
target dt_jcc_rel32
        .byte 0x48, 0x83, 0xFF, 0x00            // cmp rdi, 0
        .byte 0x0F, 0x84                        // je 1f
        .long 1f - . - 4
        .byte 0xB8, 0x01, 0x00, 0x00, 0x00      // mov eax, 1
        .byte 0x48, 0x01, 0xF8                  // add rax, rdi
        ret
1:      .byte 0xB8, 0x2A, 0x00, 0x00, 0x00      // mov eax, 42
        ret
        int3

// a prefixed call (bnd call): 100 + rdi, but not movable
target dt_prefixed_call
        .byte 0x48, 0x83, 0xEC, 0x08
        .byte 0xF2, 0xE8                        // bnd call dt_helper
        .long dt_helper - . - 4
        .byte 0x48, 0x01, 0xF8
        .byte 0x48, 0x83, 0xC4, 0x08
        ret
        int3

// an instruction the decoder does not take apart (VEX): rdi + 5
target dt_unknown
        .byte 0xC5, 0xF8, 0x77                  // vzeroupper
        .byte 0x48, 0x8D, 0x47, 0x05            // lea rax, [rdi + 5]
        .byte 0x48, 0x83, 0xC0, 0x00            // add rax, 0
        .byte 0x48, 0x83, 0xC0, 0x00
        ret
        int3

// a loop whose branch goes back into the first 12 bytes: max(rdi, 1)
target dt_branch_back
        .byte 0x31, 0xC0                        // xor eax, eax
2:      .byte 0x48, 0x83, 0xC0, 0x01            // add rax, 1
        .byte 0x48, 0x39, 0xF8                  // cmp rax, rdi
        .byte 0x72, 0xF7                        // jb 2b
        .byte 0x48, 0x83, 0xC0, 0x00            // add rax, 0
        ret
        int3

target dt_helper
        .byte 0xB8, 0x64, 0x00, 0x00, 0x00      // mov eax, 100
        ret
        int3

// two targets on one page of their own, each the body of dt_five_four_three
        .macro plus_0x33
        .byte 0xB8, 0x11, 0x00, 0x00, 0x00      // mov eax, 0x11
        .byte 0x48, 0x83, 0xC0, 0x22            // add rax, 0x22
        .byte 0x48, 0x01, 0xF8                  // add rax, rdi
        ret
        int3
        .endm

        .p2align 12
target dt_page_first
        plus_0x33
target dt_page_second
        plus_0x33
        .p2align 12

        .data
        .p2align 3
        .globl dt_value
dt_value:
        .quad 1000

        .section .note.GNU-stack, "", @progbits

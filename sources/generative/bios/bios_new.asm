; The PC emulator's BIOS image "bios_new", loaded at F000:0100.
;
; The interpreter knows almost nothing of the 8086 encoding: this image
; tells it. After the two-byte jump at F000:0100 comes a table of twenty
; words, the offsets (in segment F000) of the decode tables:
;    0..3   mod 1 and 2 addressing by rm: base 1, base 2, displacement
;           multiplier, default segment (word register numbers, 12 = none)
;    4..7   the same for mod 0
;    8..10  per opcode: class, extra, flag-update mask
;           (bit 0 SF ZF PF, bit 1 AF OF, bit 2 clear CF and OF)
;    11     parity flag of a byte
;    12..14 per opcode: base length, length times (w + 1), ModRM follows
;    15..18 condition of Jcc by (opcode >> 1) & 7: register-file positions
;           A, B, C, D; taken when A or B or (C != D), negated by bit 0
;    19     bit positions of CF PF AF ZF SF TF IF DF OF in the FLAGS word
; A class that sets IP itself has lengths 0; so has INT (0xCD), whose
; entry every interrupt uses.
;
; Assembled with: nasm -f bin -o bios_new bios_new.asm

        cpu 8086
        org 0x100

entry:  jmp short start
        dw base1_far, base2_far, disp_far, seg_far
        dw base1_near, base2_near, disp_near, seg_near
        dw t_class, t_extra, t_mask, t_parity
        dw t_base_len, t_width_len, t_modrm
        dw cond_a, cond_b, cond_c, cond_d
        dw flag_pos

; ---- start-up ------------------------------------------------------------
; Every vector gets a bare IRET, then ours; sector 0 of drive 0 goes to
; 0000:7C00 through the host's sector service and runs there. Without a
; boot sector the BIOS says so and halts (a jump to 0000:0000).
HOST_SECTORS equ 2
HOST_CLOCK   equ 1
KEY_WORD     equ 0x4B0      ; the key the timer brought: AL char, AH scan
KEY_WAITING  equ 0x4B2
TICKS        equ 0x46C

%macro host 1
        db 0xF1, %1
%endmacro

start:  cli
        xor ax, ax
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, 0x7C00
        xor di, di
        mov cx, 256
.vector:
        mov word [di], iret_only
        mov word [di + 2], 0xF000
        add di, 4
        loop .vector
        mov word [0x07 * 4], key
        mov word [0x0A * 4], timer
        mov word [0x13 * 4], disk
        mov word [0x16 * 4], keyboard
        mov word [0x1A * 4], clock
        mov byte [KEY_WAITING], 0
        mov word [0x7DFE], 0
        mov bx, 0x7C00
        xor bp, bp
        xor si, si
        xor dx, dx
        mov ax, 512
        host HOST_SECTORS
        cmp word [0x7DFE], 0xAA55
        jne no_disk
        sti
        jmp 0x0000:0x7C00

no_disk:
        mov si, no_disk_text
.print: cs lodsb
        or al, al
        jz .halt
        mov ah, 0x0E
        int 0x10
        jmp .print
.halt:  jmp 0x0000:0x0000

no_disk_text: db "No boot disk", 13, 10, 0

; ---- interrupt handlers -------------------------------------------------
; INT 10h and INT 33h: the host has done the work before they run.
iret_only:
        iret

; The timer (0x0A): the BIOS tick count.
timer:  push ds
        push ax
        xor ax, ax
        mov ds, ax
        inc word [TICKS]
        jnz .done
        inc word [TICKS + 2]
.done:  pop ax
        pop ds
        iret

; A key (7), delivered with the timer: the character, or the scan code
; of a key without one.
key:    push ds
        push ax
        xor ax, ax
        mov ds, ax
        mov al, [0x4A6]
        cmp byte [0x4A5], 0
        je .char
        mov ah, al
        xor al, al
.char:  mov [KEY_WORD], ax
        mov byte [KEY_WAITING], 1
        pop ax
        pop ds
        iret

; INT 16h: AH 0 waits for a key (AL char, AH scan); AH 1 answers ZF = 1
; when none waits, else the key without taking it.
keyboard:
        push ds
        push bp
        push bx
        xor bx, bx
        mov ds, bx
        mov bp, sp
        cmp ah, 1
        je .peek
        sti
.wait:  cmp byte [KEY_WAITING], 0
        je .wait
        cli
        mov byte [KEY_WAITING], 0
        mov ax, [KEY_WORD]
        jmp .done
.peek:  or word [bp + 10], 0x40         ; ZF in the flags IRET restores
        cmp byte [KEY_WAITING], 0
        je .done
        and word [bp + 10], 0xFFBF
        mov ax, [KEY_WORD]
.done:  pop bx
        pop bp
        pop ds
        iret

; INT 13h AH 2: read AL sectors from cylinder CH (and CL bits 6-7),
; sector CL (1..63), head DH of drive DL to ES:BX; 16 heads, 63 sectors
; a track. AH = 0 and CF clear when every byte came.
disk:   push bp
        push si
        push cx
        push dx
        push di
        mov di, ax
        cmp ah, 2
        jne .fail
        ; the sector number: (cylinder x 16 + head) x 63 + sector - 1
        mov al, cl
        and al, 0x3F
        dec al
        xor ah, ah
        mov si, ax
        mov al, ch
        mov ah, cl
        shr ah, 1
        shr ah, 1
        shr ah, 1
        shr ah, 1
        shr ah, 1
        shr ah, 1
        mov cl, 4
        shl ax, cl
        mov cl, dh
        xor ch, ch
        add ax, cx
        mov cx, 63
        mul cx
        add ax, si
        adc dx, 0
        mov bp, ax
        mov si, dx
        pop dx
        push dx
        mov ax, di
        xor ah, ah
        mov cl, 9
        shl ax, cl
        host HOST_SECTORS
        or al, al
        jnz .fail
        mov ax, di
        xor ah, ah
        mov bp, sp
        and word [bp + 14], 0xFFFE
        jmp .done
.fail:  mov ax, 0x0100
        mov bp, sp
        or word [bp + 14], 1
.done:  pop di
        pop dx
        pop cx
        pop si
        pop bp
        iret

; INT 1Ah AH 0: the tick count in CX:DX.
clock:  push ds
        push ax
        xor ax, ax
        mov ds, ax
        mov dx, [TICKS]
        mov cx, [TICKS + 2]
        pop ax
        pop ds
        iret

; Register-file positions the tables name.
%define ZERO 24         ; word register 12, always 0
CF_ equ 40
PF_ equ 41
ZF_ equ 43
SF_ equ 44
OF_ equ 48

; ---- addressing: the 8086 ModRM rules by rm -------------------------
;  rm:        [BX+SI] [BX+DI] [BP+SI] [BP+DI] [SI]  [DI]  [BP]  [BX]
;  word registers: AX 0 CX 1 DX 2 BX 3 SP 4 BP 5 SI 6 DI 7;
;  segments: ES 8 CS 9 SS 10 DS 11. BP-based forms default to SS.
base1_far:  db 3, 3, 5, 5, 6, 7, 5, 3
base2_far:  db 6, 7, 6, 7, 12, 12, 12, 12
disp_far:   db 1, 1, 1, 1, 1, 1, 1, 1
seg_far:    db 11, 11, 10, 10, 11, 11, 10, 11
;  mod 0: rm 6 is a bare 16-bit displacement in DS, no other form has one.
base1_near: db 3, 3, 5, 5, 6, 7, 12, 3
base2_near: db 6, 7, 6, 7, 12, 12, 12, 12
disp_near:  db 0, 0, 0, 0, 0, 0, 1, 0
seg_near:   db 11, 11, 10, 10, 11, 11, 11, 11

; ---- conditions: JO JB JZ JBE JS JP JL JLE (the odd opcode negates) --
cond_a: db OF_, CF_, ZF_, CF_, SF_, PF_, ZERO, ZF_
cond_b: db ZERO, ZERO, ZERO, ZF_, ZERO, ZERO, ZERO, ZERO
cond_c: db ZERO, ZERO, ZERO, ZERO, ZERO, ZERO, SF_, SF_
cond_d: db ZERO, ZERO, ZERO, ZERO, ZERO, ZERO, OF_, OF_

;            CF PF AF ZF SF TF IF DF OF
flag_pos: db 0, 2, 4, 6, 7, 8, 9, 10, 11

; ---- parity: 1 for a byte with an even number of set bits ------------
t_parity:
%assign i 0
%rep 256
  %assign bits 0
  %assign v i
  %rep 8
    %assign bits bits + (v & 1)
    %assign v v >> 1
  %endrep
        db (bits & 1) ^ 1
  %assign i i + 1
%endrep

; ---- the opcodes --------------------------------------------------------
; One row per opcode, in order:
;    op opcode, class, extra, flag mask, base length, width length, ModRM
; Classes: 0 Jcc, 1 MOV r,imm, 2 INC/DEC r16, 3 PUSH r16, 4 POP r16,
; 5 group FE/FF, 6 group F6/F7, 7 ALU acc,imm, 8 ALU r/m,imm, 9 ALU/MOV
; r/m,r (extra 0..7 ADD OR ADC SBB AND SUB XOR CMP, 8 MOV), 10 MOV sreg,
; LEA, POP r/m, 11 MOV acc,moffs, 12 shifts, 13 LOOPs/JCXZ, 14 CALL/JMP
; direct, 15 TEST r/m,r, 16 XCHG AX,r, 17 MOVS/STOS/LODS, 18 CMPS/SCAS,
; 19 RET/RETF/IRET, 20 MOV r/m,imm, 21 IN, 22 OUT, 23 REP, 24 XCHG r/m,r,
; 25 PUSH sreg, 26 POP sreg, 27 segment override, 28 DAA/DAS, 29 AAA/AAS,
; 30 CBW, 31 CWD, 32 CALL far, 33 PUSHF, 34 POPF, 35 SAHF, 36 LAHF,
; 37 LES/LDS, 38 INT 3, 39 INT n, 40 INTO, 41 AAM, 42 AAD, 43 SALC,
; 44 XLAT, 45 CMC, 46 CLC..STD, 47 TEST acc,imm, 48 host service,
; 49 nothing. ADC and SBB work out AF and OF themselves (mask 1): other
; classes borrow opcode 0x10's lengths and mask after the fact.

%assign op_next 0
%macro op 7
  %if %1 != op_next
    %error "opcode rows out of order at" %1
  %endif
  %assign cls_%[op_next] %2
  %assign ext_%[op_next] %3
  %assign msk_%[op_next] %4
  %assign bln_%[op_next] %5
  %assign wln_%[op_next] %6
  %assign mrm_%[op_next] %7
  %assign op_next op_next + 1
%endmacro

%macro opcode_table 1
  %assign i 0
  %rep 256
        db %1 %+ i
    %assign i i + 1
  %endrep
%endmacro

        op 0x00,  9,  0, 3, 2, 0, 1   ; ADD Eb,Gb
        op 0x01,  9,  0, 3, 2, 0, 1   ; ADD Ev,Gv
        op 0x02,  9,  0, 3, 2, 0, 1   ; ADD Gb,Eb
        op 0x03,  9,  0, 3, 2, 0, 1   ; ADD Gv,Ev
        op 0x04,  7,  0, 3, 1, 1, 0   ; ADD AL,Ib
        op 0x05,  7,  0, 3, 1, 1, 0   ; ADD AX,Iv
        op 0x06, 25,  8, 0, 1, 0, 0   ; PUSH ES
        op 0x07, 26,  8, 0, 1, 0, 0   ; POP ES
        op 0x08,  9,  1, 5, 2, 0, 1   ; OR Eb,Gb
        op 0x09,  9,  1, 5, 2, 0, 1   ; OR Ev,Gv
        op 0x0A,  9,  1, 5, 2, 0, 1   ; OR Gb,Eb
        op 0x0B,  9,  1, 5, 2, 0, 1   ; OR Gv,Ev
        op 0x0C,  7,  1, 5, 1, 1, 0   ; OR AL,Ib
        op 0x0D,  7,  1, 5, 1, 1, 0   ; OR AX,Iv
        op 0x0E, 25,  9, 0, 1, 0, 0   ; PUSH CS
        op 0x0F, 26,  9, 0, 1, 0, 0   ; POP CS
        op 0x10,  9,  2, 1, 2, 0, 1   ; ADC Eb,Gb
        op 0x11,  9,  2, 1, 2, 0, 1   ; ADC Ev,Gv
        op 0x12,  9,  2, 1, 2, 0, 1   ; ADC Gb,Eb
        op 0x13,  9,  2, 1, 2, 0, 1   ; ADC Gv,Ev
        op 0x14,  7,  2, 1, 1, 1, 0   ; ADC AL,Ib
        op 0x15,  7,  2, 1, 1, 1, 0   ; ADC AX,Iv
        op 0x16, 25, 10, 0, 1, 0, 0   ; PUSH SS
        op 0x17, 26, 10, 0, 1, 0, 0   ; POP SS
        op 0x18,  9,  3, 1, 2, 0, 1   ; SBB Eb,Gb
        op 0x19,  9,  3, 1, 2, 0, 1   ; SBB Ev,Gv
        op 0x1A,  9,  3, 1, 2, 0, 1   ; SBB Gb,Eb
        op 0x1B,  9,  3, 1, 2, 0, 1   ; SBB Gv,Ev
        op 0x1C,  7,  3, 1, 1, 1, 0   ; SBB AL,Ib
        op 0x1D,  7,  3, 1, 1, 1, 0   ; SBB AX,Iv
        op 0x1E, 25, 11, 0, 1, 0, 0   ; PUSH DS
        op 0x1F, 26, 11, 0, 1, 0, 0   ; POP DS
        op 0x20,  9,  4, 5, 2, 0, 1   ; AND Eb,Gb
        op 0x21,  9,  4, 5, 2, 0, 1   ; AND Ev,Gv
        op 0x22,  9,  4, 5, 2, 0, 1   ; AND Gb,Eb
        op 0x23,  9,  4, 5, 2, 0, 1   ; AND Gv,Ev
        op 0x24,  7,  4, 5, 1, 1, 0   ; AND AL,Ib
        op 0x25,  7,  4, 5, 1, 1, 0   ; AND AX,Iv
        op 0x26, 27,  8, 0, 1, 0, 0   ; ES: (segment override)
        op 0x27, 28,  0, 1, 1, 0, 0   ; DAA
        op 0x28,  9,  5, 3, 2, 0, 1   ; SUB Eb,Gb
        op 0x29,  9,  5, 3, 2, 0, 1   ; SUB Ev,Gv
        op 0x2A,  9,  5, 3, 2, 0, 1   ; SUB Gb,Eb
        op 0x2B,  9,  5, 3, 2, 0, 1   ; SUB Gv,Ev
        op 0x2C,  7,  5, 3, 1, 1, 0   ; SUB AL,Ib
        op 0x2D,  7,  5, 3, 1, 1, 0   ; SUB AX,Iv
        op 0x2E, 27,  9, 0, 1, 0, 0   ; CS: (segment override)
        op 0x2F, 28,  1, 1, 1, 0, 0   ; DAS
        op 0x30,  9,  6, 5, 2, 0, 1   ; XOR Eb,Gb
        op 0x31,  9,  6, 5, 2, 0, 1   ; XOR Ev,Gv
        op 0x32,  9,  6, 5, 2, 0, 1   ; XOR Gb,Eb
        op 0x33,  9,  6, 5, 2, 0, 1   ; XOR Gv,Ev
        op 0x34,  7,  6, 5, 1, 1, 0   ; XOR AL,Ib
        op 0x35,  7,  6, 5, 1, 1, 0   ; XOR AX,Iv
        op 0x36, 27, 10, 0, 1, 0, 0   ; SS: (segment override)
        op 0x37, 29,  2, 0, 1, 0, 0   ; AAA
        op 0x38,  9,  7, 3, 2, 0, 1   ; CMP Eb,Gb
        op 0x39,  9,  7, 3, 2, 0, 1   ; CMP Ev,Gv
        op 0x3A,  9,  7, 3, 2, 0, 1   ; CMP Gb,Eb
        op 0x3B,  9,  7, 3, 2, 0, 1   ; CMP Gv,Ev
        op 0x3C,  7,  7, 3, 1, 1, 0   ; CMP AL,Ib
        op 0x3D,  7,  7, 3, 1, 1, 0   ; CMP AX,Iv
        op 0x3E, 27, 11, 0, 1, 0, 0   ; DS: (segment override)
        op 0x3F, 29,  0, 0, 1, 0, 0   ; AAS
        op 0x40,  2,  0, 1, 1, 0, 0   ; INC AX
        op 0x41,  2,  0, 1, 1, 0, 0   ; INC CX
        op 0x42,  2,  0, 1, 1, 0, 0   ; INC DX
        op 0x43,  2,  0, 1, 1, 0, 0   ; INC BX
        op 0x44,  2,  0, 1, 1, 0, 0   ; INC SP
        op 0x45,  2,  0, 1, 1, 0, 0   ; INC BP
        op 0x46,  2,  0, 1, 1, 0, 0   ; INC SI
        op 0x47,  2,  0, 1, 1, 0, 0   ; INC DI
        op 0x48,  2,  1, 1, 1, 0, 0   ; DEC AX
        op 0x49,  2,  1, 1, 1, 0, 0   ; DEC CX
        op 0x4A,  2,  1, 1, 1, 0, 0   ; DEC DX
        op 0x4B,  2,  1, 1, 1, 0, 0   ; DEC BX
        op 0x4C,  2,  1, 1, 1, 0, 0   ; DEC SP
        op 0x4D,  2,  1, 1, 1, 0, 0   ; DEC BP
        op 0x4E,  2,  1, 1, 1, 0, 0   ; DEC SI
        op 0x4F,  2,  1, 1, 1, 0, 0   ; DEC DI
        op 0x50,  3,  0, 0, 1, 0, 0   ; PUSH AX
        op 0x51,  3,  0, 0, 1, 0, 0   ; PUSH CX
        op 0x52,  3,  0, 0, 1, 0, 0   ; PUSH DX
        op 0x53,  3,  0, 0, 1, 0, 0   ; PUSH BX
        op 0x54,  3,  0, 0, 1, 0, 0   ; PUSH SP
        op 0x55,  3,  0, 0, 1, 0, 0   ; PUSH BP
        op 0x56,  3,  0, 0, 1, 0, 0   ; PUSH SI
        op 0x57,  3,  0, 0, 1, 0, 0   ; PUSH DI
        op 0x58,  4,  0, 0, 1, 0, 0   ; POP AX
        op 0x59,  4,  0, 0, 1, 0, 0   ; POP CX
        op 0x5A,  4,  0, 0, 1, 0, 0   ; POP DX
        op 0x5B,  4,  0, 0, 1, 0, 0   ; POP BX
        op 0x5C,  4,  0, 0, 1, 0, 0   ; POP SP
        op 0x5D,  4,  0, 0, 1, 0, 0   ; POP BP
        op 0x5E,  4,  0, 0, 1, 0, 0   ; POP SI
        op 0x5F,  4,  0, 0, 1, 0, 0   ; POP DI
        op 0x60,  0,  0, 0, 2, 0, 0   ; JO Jb (the 8086 decodes 6x as 7x)
        op 0x61,  0,  0, 0, 2, 0, 0   ; JNO Jb (the 8086 decodes 6x as 7x)
        op 0x62,  0,  0, 0, 2, 0, 0   ; JB Jb (the 8086 decodes 6x as 7x)
        op 0x63,  0,  0, 0, 2, 0, 0   ; JNB Jb (the 8086 decodes 6x as 7x)
        op 0x64,  0,  0, 0, 2, 0, 0   ; JZ Jb (the 8086 decodes 6x as 7x)
        op 0x65,  0,  0, 0, 2, 0, 0   ; JNZ Jb (the 8086 decodes 6x as 7x)
        op 0x66,  0,  0, 0, 2, 0, 0   ; JBE Jb (the 8086 decodes 6x as 7x)
        op 0x67,  0,  0, 0, 2, 0, 0   ; JA Jb (the 8086 decodes 6x as 7x)
        op 0x68,  0,  0, 0, 2, 0, 0   ; JS Jb (the 8086 decodes 6x as 7x)
        op 0x69,  0,  0, 0, 2, 0, 0   ; JNS Jb (the 8086 decodes 6x as 7x)
        op 0x6A,  0,  0, 0, 2, 0, 0   ; JP Jb (the 8086 decodes 6x as 7x)
        op 0x6B,  0,  0, 0, 2, 0, 0   ; JNP Jb (the 8086 decodes 6x as 7x)
        op 0x6C,  0,  0, 0, 2, 0, 0   ; JL Jb (the 8086 decodes 6x as 7x)
        op 0x6D,  0,  0, 0, 2, 0, 0   ; JGE Jb (the 8086 decodes 6x as 7x)
        op 0x6E,  0,  0, 0, 2, 0, 0   ; JLE Jb (the 8086 decodes 6x as 7x)
        op 0x6F,  0,  0, 0, 2, 0, 0   ; JG Jb (the 8086 decodes 6x as 7x)
        op 0x70,  0,  0, 0, 2, 0, 0   ; JO Jb
        op 0x71,  0,  0, 0, 2, 0, 0   ; JNO Jb
        op 0x72,  0,  0, 0, 2, 0, 0   ; JB Jb
        op 0x73,  0,  0, 0, 2, 0, 0   ; JNB Jb
        op 0x74,  0,  0, 0, 2, 0, 0   ; JZ Jb
        op 0x75,  0,  0, 0, 2, 0, 0   ; JNZ Jb
        op 0x76,  0,  0, 0, 2, 0, 0   ; JBE Jb
        op 0x77,  0,  0, 0, 2, 0, 0   ; JA Jb
        op 0x78,  0,  0, 0, 2, 0, 0   ; JS Jb
        op 0x79,  0,  0, 0, 2, 0, 0   ; JNS Jb
        op 0x7A,  0,  0, 0, 2, 0, 0   ; JP Jb
        op 0x7B,  0,  0, 0, 2, 0, 0   ; JNP Jb
        op 0x7C,  0,  0, 0, 2, 0, 0   ; JL Jb
        op 0x7D,  0,  0, 0, 2, 0, 0   ; JGE Jb
        op 0x7E,  0,  0, 0, 2, 0, 0   ; JLE Jb
        op 0x7F,  0,  0, 0, 2, 0, 0   ; JG Jb
        op 0x80,  8,  0, 0, 2, 0, 1   ; ALU Eb,Ib (group by reg)
        op 0x81,  8,  0, 0, 2, 0, 1   ; ALU Ev,Iv (group by reg)
        op 0x82,  8,  0, 0, 2, 0, 1   ; ALU Eb,Ib (8086 alias of 80) (group by reg)
        op 0x83,  8,  0, 0, 2, 0, 1   ; ALU Ev,Ib (sign-extended) (group by reg)
        op 0x84, 15,  0, 5, 2, 0, 1   ; TEST Eb,Gb
        op 0x85, 15,  0, 5, 2, 0, 1   ; TEST Ev,Gv
        op 0x86, 24,  0, 0, 2, 0, 1   ; XCHG Eb,Gb
        op 0x87, 24,  0, 0, 2, 0, 1   ; XCHG Ev,Gv
        op 0x88,  9,  8, 0, 2, 0, 1   ; MOV Eb,Gb
        op 0x89,  9,  8, 0, 2, 0, 1   ; MOV Ev,Gv
        op 0x8A,  9,  8, 0, 2, 0, 1   ; MOV Gb,Eb
        op 0x8B,  9,  8, 0, 2, 0, 1   ; MOV Gv,Ev
        op 0x8C, 10,  0, 0, 2, 0, 1   ; MOV Ew,Sw
        op 0x8D, 10,  0, 0, 2, 0, 1   ; LEA Gv,M
        op 0x8E, 10,  0, 0, 2, 0, 1   ; MOV Sw,Ew
        op 0x8F, 10,  0, 0, 2, 0, 1   ; POP Ev
        op 0x90, 16,  0, 0, 1, 0, 0   ; NOP (XCHG AX,AX)
        op 0x91, 16,  0, 0, 1, 0, 0   ; XCHG AX,CX
        op 0x92, 16,  0, 0, 1, 0, 0   ; XCHG AX,DX
        op 0x93, 16,  0, 0, 1, 0, 0   ; XCHG AX,BX
        op 0x94, 16,  0, 0, 1, 0, 0   ; XCHG AX,SP
        op 0x95, 16,  0, 0, 1, 0, 0   ; XCHG AX,BP
        op 0x96, 16,  0, 0, 1, 0, 0   ; XCHG AX,SI
        op 0x97, 16,  0, 0, 1, 0, 0   ; XCHG AX,DI
        op 0x98, 30,  0, 0, 1, 0, 0   ; CBW
        op 0x99, 31,  0, 0, 1, 0, 0   ; CWD
        op 0x9A, 32,  0, 0, 0, 0, 0   ; CALL Ap (sets IP itself)
        op 0x9B, 49,  0, 0, 1, 0, 0   ; WAIT (no coprocessor: nothing)
        op 0x9C, 33,  0, 0, 1, 0, 0   ; PUSHF
        op 0x9D, 34,  0, 0, 1, 0, 0   ; POPF
        op 0x9E, 35,  0, 0, 1, 0, 0   ; SAHF
        op 0x9F, 36,  0, 0, 1, 0, 0   ; LAHF
        op 0xA0, 11,  0, 0, 3, 0, 0   ; MOV AL,Ob
        op 0xA1, 11,  0, 0, 3, 0, 0   ; MOV AX,Ov
        op 0xA2, 11,  0, 0, 3, 0, 0   ; MOV Ob,AL
        op 0xA3, 11,  0, 0, 3, 0, 0   ; MOV Ov,AX
        op 0xA4, 17,  0, 0, 1, 0, 0   ; MOVSB
        op 0xA5, 17,  0, 0, 1, 0, 0   ; MOVSW
        op 0xA6, 18,  0, 3, 1, 0, 0   ; CMPSB
        op 0xA7, 18,  0, 3, 1, 0, 0   ; CMPSW
        op 0xA8, 47,  0, 5, 1, 1, 0   ; TEST AL,Ib
        op 0xA9, 47,  0, 5, 1, 1, 0   ; TEST AX,Iv
        op 0xAA, 17,  1, 0, 1, 0, 0   ; STOSB
        op 0xAB, 17,  1, 0, 1, 0, 0   ; STOSW
        op 0xAC, 17,  2, 0, 1, 0, 0   ; LODSB
        op 0xAD, 17,  2, 0, 1, 0, 0   ; LODSW
        op 0xAE, 18,  1, 3, 1, 0, 0   ; SCASB
        op 0xAF, 18,  1, 3, 1, 0, 0   ; SCASW
        op 0xB0,  1,  0, 0, 1, 1, 0   ; MOV AL,Ib
        op 0xB1,  1,  0, 0, 1, 1, 0   ; MOV CL,Ib
        op 0xB2,  1,  0, 0, 1, 1, 0   ; MOV DL,Ib
        op 0xB3,  1,  0, 0, 1, 1, 0   ; MOV BL,Ib
        op 0xB4,  1,  0, 0, 1, 1, 0   ; MOV AH,Ib
        op 0xB5,  1,  0, 0, 1, 1, 0   ; MOV CH,Ib
        op 0xB6,  1,  0, 0, 1, 1, 0   ; MOV DH,Ib
        op 0xB7,  1,  0, 0, 1, 1, 0   ; MOV BH,Ib
        op 0xB8,  1,  0, 0, 1, 1, 0   ; MOV AX,Iv
        op 0xB9,  1,  0, 0, 1, 1, 0   ; MOV CX,Iv
        op 0xBA,  1,  0, 0, 1, 1, 0   ; MOV DX,Iv
        op 0xBB,  1,  0, 0, 1, 1, 0   ; MOV BX,Iv
        op 0xBC,  1,  0, 0, 1, 1, 0   ; MOV SP,Iv
        op 0xBD,  1,  0, 0, 1, 1, 0   ; MOV BP,Iv
        op 0xBE,  1,  0, 0, 1, 1, 0   ; MOV SI,Iv
        op 0xBF,  1,  0, 0, 1, 1, 0   ; MOV DI,Iv
        op 0xC0, 12,  1, 0, 2, 0, 1   ; shift group Eb,Ib
        op 0xC1, 12,  1, 0, 2, 0, 1   ; shift group Ev,Ib
        op 0xC2, 19,  0, 0, 0, 0, 0   ; RET Iw
        op 0xC3, 19,  0, 0, 0, 0, 0   ; RET
        op 0xC4, 37, 16, 0, 2, 0, 1   ; LES Gv,Mp
        op 0xC5, 37, 22, 0, 2, 0, 1   ; LDS Gv,Mp
        op 0xC6, 20,  0, 0, 2, 1, 1   ; MOV Eb,Ib
        op 0xC7, 20,  0, 0, 2, 1, 1   ; MOV Ev,Iv
        op 0xC8, 19,  1, 0, 0, 0, 0   ; RETF Iw (8086 alias of CA)
        op 0xC9, 19,  1, 0, 0, 0, 0   ; RETF (8086 alias of CB)
        op 0xCA, 19,  1, 0, 0, 0, 0   ; RETF Iw
        op 0xCB, 19,  1, 0, 0, 0, 0   ; RETF
        op 0xCC, 38,  0, 0, 0, 0, 0   ; INT 3
        op 0xCD, 39,  0, 0, 0, 0, 0   ; INT Ib (also the interrupt entry: lengths 0)
        op 0xCE, 40,  0, 0, 0, 0, 0   ; INTO
        op 0xCF, 19,  3, 0, 0, 0, 0   ; IRET
        op 0xD0, 12,  0, 0, 2, 0, 1   ; shift group Eb,1
        op 0xD1, 12,  0, 0, 2, 0, 1   ; shift group Ev,1
        op 0xD2, 12,  0, 0, 2, 0, 1   ; shift group Eb,CL
        op 0xD3, 12,  0, 0, 2, 0, 1   ; shift group Ev,CL
        op 0xD4, 41,  0, 1, 2, 0, 0   ; AAM Ib
        op 0xD5, 42,  0, 1, 2, 0, 0   ; AAD Ib
        op 0xD6, 43,  0, 0, 1, 0, 0   ; SALC
        op 0xD7, 44,  0, 0, 1, 0, 0   ; XLAT
        op 0xD8, 49,  0, 0, 2, 0, 1   ; ESC 0 (no coprocessor: nothing)
        op 0xD9, 49,  0, 0, 2, 0, 1   ; ESC 1 (no coprocessor: nothing)
        op 0xDA, 49,  0, 0, 2, 0, 1   ; ESC 2 (no coprocessor: nothing)
        op 0xDB, 49,  0, 0, 2, 0, 1   ; ESC 3 (no coprocessor: nothing)
        op 0xDC, 49,  0, 0, 2, 0, 1   ; ESC 4 (no coprocessor: nothing)
        op 0xDD, 49,  0, 0, 2, 0, 1   ; ESC 5 (no coprocessor: nothing)
        op 0xDE, 49,  0, 0, 2, 0, 1   ; ESC 6 (no coprocessor: nothing)
        op 0xDF, 49,  0, 0, 2, 0, 1   ; ESC 7 (no coprocessor: nothing)
        op 0xE0, 13,  0, 0, 2, 0, 0   ; LOOPNZ Jb
        op 0xE1, 13,  0, 0, 2, 0, 0   ; LOOPZ Jb
        op 0xE2, 13,  0, 0, 2, 0, 0   ; LOOP Jb
        op 0xE3, 13,  0, 0, 2, 0, 0   ; JCXZ Jb
        op 0xE4, 21,  0, 0, 2, 0, 0   ; IN AL,Ib
        op 0xE5, 21,  0, 0, 2, 0, 0   ; IN AX,Ib
        op 0xE6, 22,  0, 0, 2, 0, 0   ; OUT Ib,AL
        op 0xE7, 22,  0, 0, 2, 0, 0   ; OUT Ib,AX
        op 0xE8, 14,  0, 0, 0, 0, 0   ; CALL Jv
        op 0xE9, 14,  0, 0, 0, 0, 0   ; JMP Jv
        op 0xEA, 14,  0, 0, 0, 0, 0   ; JMP Ap
        op 0xEB, 14,  0, 0, 0, 0, 0   ; JMP Jb
        op 0xEC, 21,  1, 0, 1, 0, 0   ; IN AL,DX
        op 0xED, 21,  1, 0, 1, 0, 0   ; IN AX,DX
        op 0xEE, 22,  1, 0, 1, 0, 0   ; OUT DX,AL
        op 0xEF, 22,  1, 0, 1, 0, 0   ; OUT DX,AX
        op 0xF0, 49,  0, 0, 1, 0, 0   ; LOCK (nothing)
        op 0xF1, 48,  0, 0, 2, 0, 0   ; host service Ib (the engine's own)
        op 0xF2, 23,  0, 0, 1, 0, 0   ; REPNE
        op 0xF3, 23,  0, 0, 1, 0, 0   ; REP/REPE
        op 0xF4, 49,  0, 0, 1, 0, 0   ; HLT (carries on)
        op 0xF5, 45,  0, 0, 1, 0, 0   ; CMC
        op 0xF6,  6,  0, 0, 2, 0, 1   ; group Eb: TEST Ib,NOT,NEG,MUL,IMUL,DIV,IDIV
        op 0xF7,  6,  0, 0, 2, 0, 1   ; group Ev: TEST Iv,NOT,NEG,MUL,IMUL,DIV,IDIV
        op 0xF8, 46, 80, 0, 1, 0, 0   ; CLC
        op 0xF9, 46, 80, 0, 1, 0, 0   ; STC
        op 0xFA, 46, 92, 0, 1, 0, 0   ; CLI
        op 0xFB, 46, 92, 0, 1, 0, 0   ; STI
        op 0xFC, 46, 94, 0, 1, 0, 0   ; CLD
        op 0xFD, 46, 94, 0, 1, 0, 0   ; STD
        op 0xFE,  5,  0, 0, 2, 0, 1   ; group Eb: INC,DEC
        op 0xFF,  5,  0, 0, 2, 0, 1   ; group Ev: INC,DEC,CALL,CALL far,JMP,JMP far,PUSH

%if op_next != 256
  %error "the opcode table needs 256 rows"
%endif

t_class:     opcode_table cls_
t_extra:     opcode_table ext_
t_mask:      opcode_table msk_
t_base_len:  opcode_table bln_
t_width_len: opcode_table wln_
t_modrm:     opcode_table mrm_

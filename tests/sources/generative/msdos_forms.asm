; One instruction of every 8086 form the PC emulator decodes, each in a
; 16-byte slot: its encoded length, a zero, then the instruction. Loaded at
; 1000:0000, so the far jumps and calls here land on the next instruction
; and every form ends with IP just past itself.

        cpu 8086
        org 0

%macro form 1+
%%slot: db %%end - %%ins, 0
%%ins:  %1
%%end:  times 16 - ($ - %%slot) db 0x90
%endmacro

        form add [bx+si], al
        form add [bp+di+0x12], ax
        form add cl, [0x1234]
        form add dx, [si+0x1234]
        form add ah, [bp]
        form add bx, cx
        form add al, 0x12
        form add ax, 0x1234
        form add byte [di], 0x12
        form add word [bp+0x10], 0x1234
        form add word [bx], byte 0x12
        form add si, byte -3
        form add dl, 0x7f
        form add word [0x2000], 0x99
        form or [bx+si], al
        form or [bp+di+0x12], ax
        form or cl, [0x1234]
        form or dx, [si+0x1234]
        form or ah, [bp]
        form or bx, cx
        form or al, 0x12
        form or ax, 0x1234
        form or byte [di], 0x12
        form or word [bp+0x10], 0x1234
        form or word [bx], byte 0x12
        form or si, byte -3
        form or dl, 0x7f
        form or word [0x2000], 0x99
        form adc [bx+si], al
        form adc [bp+di+0x12], ax
        form adc cl, [0x1234]
        form adc dx, [si+0x1234]
        form adc ah, [bp]
        form adc bx, cx
        form adc al, 0x12
        form adc ax, 0x1234
        form adc byte [di], 0x12
        form adc word [bp+0x10], 0x1234
        form adc word [bx], byte 0x12
        form adc si, byte -3
        form adc dl, 0x7f
        form adc word [0x2000], 0x99
        form sbb [bx+si], al
        form sbb [bp+di+0x12], ax
        form sbb cl, [0x1234]
        form sbb dx, [si+0x1234]
        form sbb ah, [bp]
        form sbb bx, cx
        form sbb al, 0x12
        form sbb ax, 0x1234
        form sbb byte [di], 0x12
        form sbb word [bp+0x10], 0x1234
        form sbb word [bx], byte 0x12
        form sbb si, byte -3
        form sbb dl, 0x7f
        form sbb word [0x2000], 0x99
        form and [bx+si], al
        form and [bp+di+0x12], ax
        form and cl, [0x1234]
        form and dx, [si+0x1234]
        form and ah, [bp]
        form and bx, cx
        form and al, 0x12
        form and ax, 0x1234
        form and byte [di], 0x12
        form and word [bp+0x10], 0x1234
        form and word [bx], byte 0x12
        form and si, byte -3
        form and dl, 0x7f
        form and word [0x2000], 0x99
        form sub [bx+si], al
        form sub [bp+di+0x12], ax
        form sub cl, [0x1234]
        form sub dx, [si+0x1234]
        form sub ah, [bp]
        form sub bx, cx
        form sub al, 0x12
        form sub ax, 0x1234
        form sub byte [di], 0x12
        form sub word [bp+0x10], 0x1234
        form sub word [bx], byte 0x12
        form sub si, byte -3
        form sub dl, 0x7f
        form sub word [0x2000], 0x99
        form xor [bx+si], al
        form xor [bp+di+0x12], ax
        form xor cl, [0x1234]
        form xor dx, [si+0x1234]
        form xor ah, [bp]
        form xor bx, cx
        form xor al, 0x12
        form xor ax, 0x1234
        form xor byte [di], 0x12
        form xor word [bp+0x10], 0x1234
        form xor word [bx], byte 0x12
        form xor si, byte -3
        form xor dl, 0x7f
        form xor word [0x2000], 0x99
        form cmp [bx+si], al
        form cmp [bp+di+0x12], ax
        form cmp cl, [0x1234]
        form cmp dx, [si+0x1234]
        form cmp ah, [bp]
        form cmp bx, cx
        form cmp al, 0x12
        form cmp ax, 0x1234
        form cmp byte [di], 0x12
        form cmp word [bp+0x10], 0x1234
        form cmp word [bx], byte 0x12
        form cmp si, byte -3
        form cmp dl, 0x7f
        form cmp word [0x2000], 0x99
        form db 0x82, 0x07, 0x12 ; ALU Eb,Ib through the 8086 alias
        form push es
        form pop es
        form push cs
        form push ss
        form pop ss
        form push ds
        form pop ds
        form daa
        form das
        form aaa
        form aas
        form db 0x0F ; POP CS, an 8086 form nasm does not write
        form inc ax
        form dec ax
        form push ax
        form pop ax
        form nop
        form inc cx
        form dec cx
        form push cx
        form pop cx
        form xchg ax, cx
        form inc dx
        form dec dx
        form push dx
        form pop dx
        form xchg ax, dx
        form inc bx
        form dec bx
        form push bx
        form pop bx
        form xchg ax, bx
        form inc sp
        form dec sp
        form push sp
        form pop sp
        form xchg ax, sp
        form inc bp
        form dec bp
        form push bp
        form pop bp
        form xchg ax, bp
        form inc si
        form dec si
        form push si
        form pop si
        form xchg ax, si
        form inc di
        form dec di
        form push di
        form pop di
        form xchg ax, di
        form jo $+2
        form jno $+2
        form jb $+2
        form jnb $+2
        form jz $+2
        form jnz $+2
        form jbe $+2
        form ja $+2
        form js $+2
        form jns $+2
        form jp $+2
        form jnp $+2
        form jl $+2
        form jge $+2
        form jle $+2
        form jg $+2
        form test [bx], al
        form test cx, dx
        form xchg [si+4], bl
        form xchg bp, [bx+di+0x300]
        form mov [bx+si], al
        form mov [bp+2], ax
        form mov cl, [di]
        form mov sp, [0x4000]
        form mov ax, es
        form mov [bx], ds
        form mov es, ax
        form mov ss, [bp+si]
        form lea si, [bx+di+0x1234]
        form lea ax, [bp+3]
        form pop word [bx]
        form pop word [0x1000]
        form cbw
        form cwd
        form wait
        form pushf
        form popf
        form sahf
        form lahf
        form mov al, [0x1234]
        form mov ax, [0x0010]
        form mov [0x2222], al
        form mov [0x3333], ax
        form movsb
        form movsw
        form cmpsb
        form cmpsw
        form test al, 0x55
        form test ax, 0x5555
        form stosb
        form stosw
        form lodsb
        form lodsw
        form scasb
        form scasw
        form mov al, 1
        form mov cl, 2
        form mov dl, 3
        form mov bl, 4
        form mov ah, 5
        form mov ch, 6
        form mov dh, 7
        form mov bh, 8
        form mov ax, 0x1000
        form mov cx, 0x2001
        form mov dx, 0x3002
        form mov bx, 0x4003
        form mov sp, 0x5004
        form mov bp, 0x6005
        form mov si, 0x7006
        form mov di, 0x8007
        form les bx, [si]
        form lds di, [bp+0x40]
        form mov byte [bx], 7
        form mov word [bp+di+0x1234], 0x5678
        form mov byte [0x50], 1
        form mov cx, word 7
        form db 0xC7, 0xC1, 0x07, 0x00 ; MOV CX,Iv through C7
        form rol al, 1
        form rol word [bx], 1
        form rol byte [bp+si+0x10], cl
        form rol dx, cl
        form ror al, 1
        form ror word [bx], 1
        form ror byte [bp+si+0x10], cl
        form ror dx, cl
        form rcl al, 1
        form rcl word [bx], 1
        form rcl byte [bp+si+0x10], cl
        form rcl dx, cl
        form rcr al, 1
        form rcr word [bx], 1
        form rcr byte [bp+si+0x10], cl
        form rcr dx, cl
        form shl al, 1
        form shl word [bx], 1
        form shl byte [bp+si+0x10], cl
        form shl dx, cl
        form shr al, 1
        form shr word [bx], 1
        form shr byte [bp+si+0x10], cl
        form shr dx, cl
        form sar al, 1
        form sar word [bx], 1
        form sar byte [bp+si+0x10], cl
        form sar dx, cl
        form db 0xD0, 0xF0 ; the 8086's sixth shift
        cpu 186
        form rol byte [bx], 3
        form rol cx, 5
        form rol word [0x1234], 2
        form shl byte [bx], 3
        form shl cx, 5
        form shl word [0x1234], 2
        form sar byte [bx], 3
        form sar cx, 5
        form sar word [0x1234], 2
        form rcr byte [bx], 3
        form rcr cx, 5
        form rcr word [0x1234], 2
        cpu 8086
        form aam
        form aad
        form aam 16
        form aad 7
        form salc
        form xlatb
        form loopnz $+2
        form loopz $+2
        form loop $+2
        form jcxz $+2
        form in al, 0x60
        form in ax, 0x40
        form out 0x43, al
        form out 0x20, ax
        form call $+3
        form jmp near $+3
        form jmp short $+2
        form jmp 0x1000:$+5
        form call 0x1000:$+5
        form in al, dx
        form in ax, dx
        form out dx, al
        form out dx, ax
        form hlt
        form cmc
        form test byte [bx], 0x11
        form test word [bp+si+2], 0x1111
        form not byte [di]
        form not ax
        form neg cl
        form neg word [bx+0x20]
        form mul bl
        form mul word [si]
        form imul cl
        form imul word [bp+di]
        form div cl
        form div word [bx]
        form idiv bl
        form idiv word [si+0x40]
        form clc
        form stc
        form cli
        form sti
        form cld
        form std
        form inc byte [bx]
        form dec word [bp+si+0x1000]
        form inc dl
        form dec cx
        form push word [bx]
        form push word [0x1234]
        form push sp
        form into
        form rep movsb
        form rep stosw
        form repne scasb
        form repe cmpsw
        form es mov al, [bx]
        form cs mov ax, [bp+2]
        form ss movsb
        form ds lodsw
        form es rep movsw
        form rep es movsw
        form lock inc word [bx]
        form db 0xF1, 0x09 ; host service
        form db 0xD8, 0x07 ; ESC with a memory operand
        form db 0xDD, 0x86, 0x34, 0x12 ; ESC with a 16-bit displacement
        form db 0x66, 0xFE ; JBE through the 8086's 6x alias

/* The shell's page scripts, included as they are (their hashes are computed
   from the same files when the page is embedded). */
	.section .rodata.fennick_shell_scripts,"a"
	.globl fennick_bridge_js
	.hidden fennick_bridge_js
fennick_bridge_js:
	.incbin "bridge.js"
	.globl fennick_bridge_js_end
	.hidden fennick_bridge_js_end
fennick_bridge_js_end:
	.byte 0
	.globl fennick_open_links_js
	.hidden fennick_open_links_js
fennick_open_links_js:
	.incbin "open-links.js"
	.globl fennick_open_links_js_end
	.hidden fennick_open_links_js_end
fennick_open_links_js_end:
	.byte 0
	.section .note.GNU-stack,"",@progbits

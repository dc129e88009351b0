;;; emacs-eglot.el --- Tarnu for Simplicity (*.simf) through eglot  -*- lexical-binding: t; -*-

;; Works with the eglot built into Emacs 29 or later, and with Emacs 28 and eglot 1.9 as Debian 12 ships
;; them (apt install emacs elpa-eglot).  Load this file from your init file, e.g.
;;   (load "/path/to/editors/emacs-eglot.el")
;; The server is started as `tarnu-lsp', found on the PATH where installing the wheel puts it; to run
;; a source build instead, set `tarnu-launcher' (before or after loading), or the environment variable
;; TARNU_LSP, to the absolute path of its build/tarnu-lsp.

(defvar tarnu-launcher (or (getenv "TARNU_LSP") "tarnu-lsp")
  "The Tarnu launcher: tarnu-lsp on the PATH, or the absolute path of build/tarnu-lsp.")

(define-derived-mode simplicity-mode prog-mode "Simplicity"
  "Major mode for Simplicity contracts."
  (setq-local comment-start "// ")
  (setq-local comment-start-skip "//+\\s-*"))

(add-to-list 'auto-mode-alist '("\\.simf\\'" . simplicity-mode))

;; A function rather than a list, so that the launcher is read when the server starts.  The options turn
;; every language feature on: outline, folding, navigation, rename and the rest.
(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs
               `(simplicity-mode . ,(lambda (&optional _interactive)
                                      (list tarnu-launcher "--stdio"
                                            :initializationOptions '(:features "all"))))))

(add-hook 'simplicity-mode-hook #'eglot-ensure)

;;; emacs-eglot.el ends here

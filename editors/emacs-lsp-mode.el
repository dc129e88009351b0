;;; emacs-lsp-mode.el --- Tarnu for Simplicity (*.simf) through lsp-mode  -*- lexical-binding: t; -*-

;; Works with lsp-mode 8 or later, e.g. Emacs 28 and lsp-mode 8.0 as Debian 12 ships them
;; (apt install emacs elpa-lsp-mode).  Load this file from your init file instead of emacs-eglot.el, e.g.
;;   (load "/path/to/editors/emacs-lsp-mode.el")
;; The server is started as `tarnu-lsp', found on the PATH where installing the wheel puts it; to run
;; a source build instead, set `tarnu-launcher' (before or after loading), or the environment variable
;; TARNU_LSP, to the absolute path of its build/tarnu-lsp.  On the first .simf file of a project lsp-mode asks for its root.

(defvar tarnu-launcher (or (getenv "TARNU_LSP") "tarnu-lsp")
  "The Tarnu launcher: tarnu-lsp on the PATH, or the absolute path of build/tarnu-lsp.")

(define-derived-mode simplicity-mode prog-mode "Simplicity"
  "Major mode for Simplicity contracts."
  (setq-local comment-start "// ")
  (setq-local comment-start-skip "//+\\s-*"))

(add-to-list 'auto-mode-alist '("\\.simf\\'" . simplicity-mode))

(with-eval-after-load 'lsp-mode
  (add-to-list 'lsp-language-id-configuration '(simplicity-mode . "simplicity"))
  (lsp-register-client
   (make-lsp-client
    ;; A function, so that the launcher is read when the server starts.
    :new-connection (lsp-stdio-connection (lambda () (list tarnu-launcher "--stdio")))
    :activation-fn (lsp-activate-on "simplicity")
    ;; Every language feature: outline, folding, semantic highlighting, navigation, rename and the rest.
    :initialization-options (lambda () '(:features "all"))
    :server-id 'tarnu)))

(add-hook 'simplicity-mode-hook #'lsp-deferred)

;;; emacs-lsp-mode.el ends here
